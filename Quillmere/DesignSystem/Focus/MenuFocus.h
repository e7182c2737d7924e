#pragma once

// A menu opened from the keyboard (Return or Space on a picker, Export, Sort, the Menu key, F10 and
// the arrows along the menu bar) opens with its checked item active (a picker's chosen option, the
// Go menu's page shown now), else its first, so a screen reader reads it and Return takes it at
// once; one opened by the pointer opens with none. Going from one of the bar's menus to the next
// passes the focus nowhere else on the way, and no menu's opening or closing has the window heard
// activated again (ActivationOnce). Escape out of a menu hands the focus back to the control
// that opened it where a screen reader hears it. From the first call on, for every menu of the
// application; calls after the first do nothing.
namespace quillmere::MenuFocus {

void install();

} // namespace quillmere::MenuFocus
