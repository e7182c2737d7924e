#include "DesignSystem/FileDialogs.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

#include "DesignSystem/Access/QuietFocus.h"
#include "DesignSystem/HeldDialog.h"

namespace quillmere::FileDialogs {

namespace {

// Qt's own dialog names its parts; a desktop's dialog has none of them.
QLineEdit* nameField(const QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

class TypedPathDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        // What the field says is the choice, which Qt takes from the list's selection first: the
        // list keeps what the typing passed by (the home folder of "~/Loose").
        const QLineEdit* field = nameField(*this);
        const auto* list = findChild<QListView*>(QStringLiteral("listView"));
        if (field && !field->text().isEmpty() && list && list->selectionModel()) list->selectionModel()->clearSelection();
        QFileDialog::accept();
    }
};

// Qt's dialog makes the first row of its places list current as it is built, and tells a screen
// reader that row took the focus, though nothing shows and nothing has the focus yet: a reader
// would hear an element it cannot find before the field.
template <typename... Args>
TypedPathDialog* made(Args&&... args) {
    const QuietFocus quiet;
    return new TypedPathDialog(std::forward<Args>(args)...);
}

// Shown with the field holding the keyboard: the window gives it straight to the field rather
// than to its first part (the places list), which a screen reader would hear first. The path
// chosen, none when cancelled or when its parent went meanwhile and took it along.
std::optional<QString> run(const HeldDialog<TypedPathDialog>& dialog) {
    if (QLineEdit* field = nameField(*dialog)) field->setFocus(Qt::OtherFocusReason);
    if (dialog->exec() != QDialog::Accepted || !dialog) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

} // namespace

std::optional<QString> chooseFolder(QWidget* parent, const FolderRequest& request) {
    const HeldDialog dialog(made(parent, request.title, request.startIn));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!request.nativeAllowed) dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (!request.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    return run(dialog);
}

std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                                      QFileDialog::Options options) {
    const HeldDialog dialog(made(parent, title, suggested, filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOptions(options);
    return run(dialog);
}

} // namespace quillmere::FileDialogs
