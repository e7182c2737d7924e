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

// For a QAbstractButton, which presses on Space itself (once, as the key comes up): Return and
// Enter press it too, except in a dialog, where they answer with its default button. True when
// the key was one of those and is taken.
bool returnPresses(QAbstractButton* button, QKeyEvent* event);

} // namespace quillmere::PressKeys
