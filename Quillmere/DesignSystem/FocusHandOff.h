#pragma once

class QWidget;

// When a control that holds the keyboard focus goes away (a button replaced by a spinner, a
// prompt by its list), Qt moves the focus to the next control of the window, which can be the
// sidebar's search field: a caret starts blinking there and typing searches pages. These keep it
// where the user was.
namespace quillmere::FocusHandOff {

// When `leaving` or one of its children holds the focus, `heir` takes it (the control that
// replaces it). Call before hiding `leaving`, with `heir` shown.
void pass(QWidget* leaving, QWidget* heir);
// Whenever `widget` hides while it or a child holds the focus, its parent keeps the focus.
void keepOnHide(QWidget* widget);

} // namespace quillmere::FocusHandOff
