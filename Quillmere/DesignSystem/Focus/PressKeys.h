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

// Whether `event` is one of a held key's repeats rather than a new press: marked so, or a press
// that came with the same time stamp as the key's last release, which is how the X server sends a
// repeat that Qt read too early to mark.
bool isRepeat(const QKeyEvent* event);

// For a QAbstractButton, which presses on Space itself (once, as the key comes up): Return and
// Enter press it too, except in a dialog, where they answer with its default button. True when
// the key was one of those and is taken.
bool returnPresses(QAbstractButton* button, QKeyEvent* event);

// From the first call on, the repeats of a key that answers (Return, Enter, Space, Escape) act only
// in the window its press went to: held down while a question or a menu opens, it never answers
// it. Every new press, and every other key, goes through as it came, however fast. Every control
// that can open a window on a key calls it; calls after the first do nothing.
void guardHeldKeys();

} // namespace quillmere::PressKeys
