#pragma once

#include <optional>
#include <vector>

#include <QDialog>

#include "DesignSystem/Confirmer.h"

namespace quillmere {

class Button;

struct DialogOptions {
    bool floating = false;      // above other windows: an offer that appears on its own
    QWidget* content = nullptr; // replaces the mark and texts (the About box); the dialog owns it
};

// The one dialog of the application: every alert, confirmation and the About box look and behave
// alike. The product's mark stands at the left (with a warning badge for a warning), the message in
// bold and the informative text under it, all plain text; the buttons sit at the bottom right with
// the request's first button rightmost, default (filled) and focused, the others to its left in
// order, a cancel button leftmost and chosen by Escape; destructive buttons are red; every button
// of a dialog is as wide as the widest. Return and Enter press the button that has the focus, the
// default where none has it. Application-modal.
//
// A confirmation, through a Confirmer so tests can answer it:
//
//   const auto answer = confirmer.confirm({.style = ConfirmStyle::warning, .message = "Quit “x”?",
//       .informative = "...", .buttons = {{.title = "Quit", .destructive = true},
//                                         {.title = "Cancel", .cancel = true}}});
//   if (answer == size_t{0}) ...;            // absent: cancelled
//
// An alert by button titles: `runAlert({.message = ..., .buttons = {"Download", "Later"}})` returns
// the chosen index; Escape gives the last.
class ConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmDialog(const ConfirmRequest& request, QWidget* parent = nullptr, DialogOptions options = {});

    // The chosen button's index, absent when cancelled; valid once the dialog has closed.
    std::optional<size_t> answer() const { return answer_; }
    // The buttons in the request's order.
    Button* button(size_t index) const { return buttons_.at(index); }
    size_t buttonCount() const { return buttons_.size(); }
    // The buttons from left to right, as they stand.
    std::vector<Button*> buttonsLeftToRight() const;

    // What the About box says, each line as the caller words it.
    struct About {
        QString version;   // "Version 1.4.2 (57)"
        QString copyright; // "© 2026 The Quillmere developers"
        QString licence;   // "Released under the MIT License."
        QString website;   // shown as a link, and opened
        QString supportAddress;
    };
    // About Quillmere: the lockup, the version, copyright and licence, the website and the support
    // address as links, and "OK".
    static ConfirmDialog* about(const About& about, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ConfirmRequest request_;
    std::vector<Button*> buttons_;
    std::optional<size_t> answer_;
};

// The application's confirmer: runs a ConfirmDialog over the active window, one at a time: asked
// while a question of its own is open, it answers "cancelled" at once.
class DialogConfirmer final : public Confirmer {
public:
    std::optional<size_t> confirm(const ConfirmRequest& request) override;
};

// Shows the alert application-modal and returns the index of the button chosen; Escape or closing
// the window gives the last button's index.
int runAlert(const AlertText& text, QWidget* parent = nullptr, bool floating = false);

} // namespace quillmere
