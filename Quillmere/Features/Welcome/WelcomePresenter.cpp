#include "Features/Welcome/WelcomePresenter.h"

namespace quillmere::WelcomePresenter {

std::vector<Point> points() {
    // Quillmere reads the home folder without any grant on Linux, so there is no point about
    // disk access to make.
    return {{.symbol = "hand.raised.fill",
             .hue = Hue::green,
             .title = "No accounts, no telemetry",
             .text = "Metrics, history and file paths never leave your computer."},
            {.symbol = "lock.shield.fill",
             .hue = Hue::blue,
             .title = "No admin password",
             .text = "Quillmere runs as you. Values Linux hides show \u201cUnavailable\u201d rather than guesses."},
            {.symbol = "bell.fill",
             .hue = Hue::red,
             .title = "Optional permissions",
             .text = "Notifications for alerts you enable. Bluetooth, only if you open Devices to see paired battery "
                     "levels."}};
}

} // namespace quillmere::WelcomePresenter
