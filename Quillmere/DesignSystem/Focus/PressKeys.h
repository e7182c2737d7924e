#pragma once

class QAbstractButton;
class QKeyEvent;

// The keys that press a focused control, the same for every one of them (a button, a row made
// clickable, a tick box drawn in a list): Space, Return and Enter, without Ctrl, Alt or Meta. A key
// held down presses once; the repeats that follow are taken and do nothing, so a tick box does not
// flicker on and off under a held Space.
namespace quillmere::PressKeys {

enum class Press {
    none, // not a key that presses: the control lets it go on
    once, // press now
    held, // a repeat of a press: take it, do nothing
};

Press of(const QKeyEvent* event);

// Whether `event` is one of a held key's repeats rather than a new press. A press is new only once
// the program has seen its key come up: on X as the server tells it (PressKeysOnX), elsewhere from
// the key's release events. Neither a time stamp nor Qt's repeat mark tells it: an accessibility
// bridge hands events on without their stamps, and Qt leaves a repeat unmarked when its press is
// read apart from its release.
bool isRepeat(const QKeyEvent* event);

// For a QAbstractButton, which presses on Space itself (once, as the key comes up): Return and
// Enter press it too, except in a dialog, which decides what they answer (a question presses the
// focused button). True when the key was one of those and is taken or left to the dialog.
bool returnPresses(QAbstractButton* button, QKeyEvent* event);

// From the first call on, a key that answers (Return, Enter, Space, Escape) acts only on the widget
// its press went to, until it comes up: held down while a question, a menu or the next row takes
// the focus, it never answers, opens or presses what took it. Every new press, and every other
// key, goes through as it came, however fast. Every control that can act on a key calls it; calls
// after the first do nothing.
void guardHeldKeys();

} // namespace quillmere::PressKeys
