#pragma once

#include <vector>

#include <Qt>

#include "DesignSystem/FocusRing.h"

class QDialog;
class QWidget;

// When a control that holds the keyboard focus goes away (a button replaced by a spinner, a
// prompt by its list), Qt moves the focus to the next control of the window, which can be the
// sidebar's search field: a caret starts blinking there and typing searches pages. These keep it
// where the user was, or bring it where the user goes on: the control that takes the place of the
// one that went, or the line that says how an action ended.
//
// A hand-off brings the focus as the keyboard would, ring and all, when the user last pressed a
// key rather than a pointer's button.
namespace quillmere::FocusHandOff {

// When `leaving` or one of its children holds the focus, `heir` takes it (the control that
// replaces it); also while a dialog over the window has it, so that the window gives it to `heir`
// as it comes back. Call before hiding or disabling `leaving`, with `heir` shown.
void pass(QWidget* leaving, QWidget* heir);
// Whenever `widget` hides while it or a child holds the focus (also the focus its window gets
// back as a dialog over it closes), the first of `heirs` that can take the focus (shown, enabled,
// taking focus at all) takes it; with none, its parent keeps it, until one of `heirs` shows and
// takes it (unless the user has gone on meanwhile).
void keepOnHide(QWidget* widget, std::vector<QWidget*> heirs = {});
// When `leaving` holds the focus and stops being a stop, the stop before it takes the focus, as
// Shift+Tab would bring it there.
void stepBack(QWidget* leaving);
// When the focus waits in `within` on a widget that is no stop (a parent keeping it as what it was
// on went, until what replaces it shows), `heir` takes it.
void resume(const QWidget* within, QWidget* heir);

// A line that says how an action ended or what it is about to do (a banner, a run's headline): a
// place the focus is handed to after the action, so the keyboard goes on from there and a screen
// reader reads the line as the focus comes. It is no Tab stop of its own. The ring shows around
// `ring`'s target (the line itself unless given) while the line holds the focus.
void outcomeLine(QWidget* line, QWidget* ringed = nullptr, FocusRing ring = {.outset = {4, 2, 4, 2}});
// Gives the focus to `line` (an outcomeLine, shown) once an action ends, unless the user has gone
// on outside `within` (the page) meanwhile. Where it holds the focus already, a reader hears its
// new text as its name changes.
void toOutcome(QWidget* line, const QWidget* within);

// When `leaving` holds the focus and stops taking it as an action starts whose outcome line takes
// the focus once shown (toOutcome), no control holds the focus meanwhile: a line about to hide
// would start to be read. A key pressed before the outcome shows finds `heir` (the line that says
// what the action does) with the focus, and goes on from there.
void awaitOutcome(QWidget* leaving, QWidget* heir);

// Runs `dialog` (modal) and leaves its parent's window active again when it closes, the focus
// back where it was. Qt forgets to: a dialog closed by a key that also closes a popup of its own
// (Return in a path field with its completion list open) leaves the window inactive, and no key
// reaches it.
int exec(QDialog& dialog);
// The same after a dialog run elsewhere (a static QFileDialog function) over `owner`'s window.
void afterDialog(QWidget* owner);

// The reason a hand-off gives: a keyboard's when the user last pressed a key.
Qt::FocusReason reason();

// Gives `widget` (shown) the focus as the hand-offs do: for reason(), and while a dialog over its
// window has the keyboard, as the window comes back, ringed then and heard once.
void give(QWidget* widget);

} // namespace quillmere::FocusHandOff
