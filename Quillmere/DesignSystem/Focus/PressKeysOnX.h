#pragma once

#include <optional>

class QKeyEvent;

// The keyboard as the X server tells it, read off the program's own connection before Qt makes
// key events of it, and before an accessibility bridge holds those events and hands on copies that
// lose their time stamps and arrive late. The server is asked to send a held key's repeats as
// presses alone (XKB's detectable auto-repeat), so a release read here is the key coming up; each
// press that comes while its key is still down is marked in the event's native modifiers, which Qt
// and the bridge hand on. Where a release may have gone elsewhere (the keyboard was another
// client's, or grabbed), the server's own key map is asked again.
namespace quillmere::PressKeysOnX {

// Starts reading the keyboard where the program runs on X; false elsewhere (offscreen, Wayland),
// where only the key events themselves tell.
bool listen();

// Whether the X server sent `event` (a press or a shortcut override) while its key was down
// already: one of a held key's repeats. Absent for an event that did not come from the server.
std::optional<bool> held(const QKeyEvent* event);

} // namespace quillmere::PressKeysOnX
