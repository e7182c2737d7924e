#include "DesignSystem/FileDialogs.h"

#include <memory>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

#include "DesignSystem/Access/QuietFocus.h"

namespace quillmere::FileDialogs {

namespace {

// Qt's own dialog names its parts; a desktop's dialog has none of them.
QLineEdit* nameField(const QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

class TypedPathDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Shown with the field holding the keyboard: the window gives it straight to the field rather
    // than to its first part (the places list), which a screen reader would hear first. The path
    // chosen, none when cancelled.
    std::optional<QString> run() {
        if (QLineEdit* field = nameField(*this)) field->setFocus(Qt::OtherFocusReason);
        if (exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
        return chosen.front();
    }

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
std::unique_ptr<TypedPathDialog> made(Args&&... args) {
    const QuietFocus quiet;
    return std::make_unique<TypedPathDialog>(std::forward<Args>(args)...);
}

} // namespace

std::optional<QString> chooseFolder(QWidget* parent, const FolderRequest& request) {
    const auto dialog = made(parent, request.title, request.startIn);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!request.nativeAllowed) dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (!request.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    return dialog->run();
}

std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                                      QFileDialog::Options options) {
    const auto dialog = made(parent, title, suggested, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOptions(options);
    return dialog->run();
}

} // namespace quillmere::FileDialogs
