#include "DesignSystem/FileDialogs.h"

#include <QDir>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

#include "DesignSystem/Access/QuietFocus.h"
#include "DesignSystem/FileDialogsReach.h"
#include "DesignSystem/HeldDialog.h"

namespace quillmere::FileDialogs {

namespace {

// Qt's own dialog names its parts; a desktop's dialog has none of them.
QLineEdit* nameField(const QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

class TypedPathDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // A folder on a volume that may not answer, taken as typed: Qt would look at it first.
    const std::optional<QString>& unasked() const { return unasked_; }

protected:
    void accept() override {
        const QLineEdit* field = nameField(*this);
        if (field && fileMode() == QFileDialog::Directory)
            if ((unasked_ = unaskedFolder(field->text(), directory().absolutePath()))) return QDialog::accept();
        // What the field says is the choice, which Qt takes from the list's selection first: the
        // list keeps what the typing passed by (the home folder of "~/Loose").
        const auto* list = findChild<QListView*>(QStringLiteral("listView"));
        if (field && !field->text().isEmpty() && list && list->selectionModel()) list->selectionModel()->clearSelection();
        QFileDialog::accept();
    }

private:
    std::optional<QString> unasked_;
};

// Qt's dialog makes the first row of its places list current as it is built, and tells a screen
// reader that row took the focus, though nothing shows and nothing has the focus yet: a reader
// would hear an element it cannot find before the field.
//
// Where a volume that may not answer is mounted, it is built in "/" with nothing watched and only
// then sent where it starts (by `go`): its model watches the folder it shows, and a watch on such a
// volume waits on it in the kernel's permission check. That holds for the folder it remembers too,
// where it goes first.
template <typename Go>
TypedPathDialog* made(QWidget* parent, const QString& title, const QString& start, const QString& filter, Go go) {
    const QuietFocus quiet;
    if (!UnaskedVolumes::anyMounted()) return new TypedPathDialog(parent, title, start, filter);
    firstToRoot();
    auto* dialog = new TypedPathDialog(parent, title, QDir::rootPath(), filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (auto* files = dialog->findChild<QFileSystemModel*>()) files->setOption(QFileSystemModel::DontWatchForChanges);
    go(*dialog);
    return dialog;
}

// Shown with the field holding the keyboard: the window gives it straight to the field rather
// than to its first part (the places list), which a screen reader would hear first. The path
// chosen, none when cancelled or when its parent went meanwhile and took it along.
std::optional<QString> run(const HeldDialog<TypedPathDialog>& dialog) {
    if (QLineEdit* field = nameField(*dialog)) field->setFocus(Qt::OtherFocusReason);
    if (dialog->exec() != QDialog::Accepted || !dialog) return std::nullopt;
    if (dialog->unasked()) return dialog->unasked();
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

} // namespace

std::optional<QString> chooseFolder(QWidget* parent, const FolderRequest& request) {
    // Made within it: the dialog looks at its folders, its places and the last folder visited as
    // it is made.
    const UnaskedVolumes unasked(UnaskedVolumes::Below::folder);
    // A desktop's dialog looks where it will, in this process: only Qt's own is kept from such
    // a volume.
    const HeldDialog dialog(
        made(parent, request.title, request.startIn, {}, [&](QFileDialog& d) { d.setDirectory(request.startIn); }));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!request.nativeAllowed) dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (!request.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    return run(dialog);
}

std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                                      QFileDialog::Options options) {
    const UnaskedVolumes unasked(UnaskedVolumes::Below::absent);
    const HeldDialog dialog(made(parent, title, suggested, filter, [&](QFileDialog& d) { d.selectFile(suggested); }));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOptions(dialog->testOption(QFileDialog::DontUseNativeDialog) ? options | QFileDialog::DontUseNativeDialog : options);
    return run(dialog);
}

} // namespace quillmere::FileDialogs
