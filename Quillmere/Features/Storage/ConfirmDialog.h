#pragma once

#include <optional>
#include <vector>

#include <QDialog>

#include "DesignSystem/Confirmer.h"

class QPushButton;

namespace quillmere {

// An application-modal question with the request's buttons in their order: an icon of the
// style, the message in bold, the informative text below, all plain text. Destructive buttons
// are red. Escape cancels; Return presses only the default button, the first enabled one that
// is not destructive.
class ConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmDialog(const ConfirmRequest& request, QWidget* parent = nullptr);

    // The chosen button's index, absent when cancelled; valid once the dialog has closed.
    std::optional<size_t> answer() const { return answer_; }
    QPushButton* button(size_t index) const { return buttons_.at(index); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintDestructive();

    ConfirmRequest request_;
    std::vector<QPushButton*> buttons_;
    std::optional<size_t> answer_;
};

// The application's confirmer: runs a ConfirmDialog over the active window.
class DialogConfirmer final : public Confirmer {
public:
    std::optional<size_t> confirm(const ConfirmRequest& request) override;
};

} // namespace quillmere
