#pragma once

// A menu opened from the keyboard (Return or Space on a picker, Export, Sort, the Menu key) opens
// with its first item active (a picker's chosen option), as a menu bar's does, so a screen reader
// reads it and Return takes it at once; one opened by the pointer opens with none. Escape out of a
// menu hands the focus back to the control that opened it where a screen reader hears it. From the
// first call on, for every menu of the application; calls after the first do nothing.
namespace quillmere::MenuFocus {

void install();

} // namespace quillmere::MenuFocus
