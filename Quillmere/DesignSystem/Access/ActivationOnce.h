#pragma once

// From the first call on, a window's activation reaches a screen reader once, as the desktop
// activates or deactivates it. Qt's bridge tells that itself; Qt also says that the window's
// activation changed whenever the keyboard's window moves in or out of it, reading the state as
// it stands then: a reader heard the main window deactivated as it came up, and activated again
// twice for each step from one menu of the bar to the next. Calls after the first do nothing.
namespace quillmere::ActivationOnce {

void install();

} // namespace quillmere::ActivationOnce
