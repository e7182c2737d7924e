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

// From the first call on, a key acts only in the window its press went to: the repeats and the
// release of a key held while a window opens (a question, a menu its press brought) are dropped
// there, so a held Return never answers the question it opened. Every control that can open a
// window on a key calls it; calls after the first do nothing.
void guardHeldKeys();

} // namespace quillmere::PressKeys
