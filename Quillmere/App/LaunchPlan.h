#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Page.h"

namespace quillmere {

// What the command line asks for: "--login" (started by the session's autostart), "--background"
// (no window) and "--page KEY". The first "--page" counts; a key that names no page, or "--page"
// without a word after it, is ignored.
struct LaunchArguments {
    bool login = false;
    bool background = false;
    std::optional<Page> page;

    bool operator==(const LaunchArguments&) const = default;

    // The arguments without the program's name.
    static LaunchArguments parse(const std::vector<std::string>& arguments);
};

// How a launch comes up.
struct LaunchPlan {
    bool openWindow = false;
    std::optional<Page> page; // selected before the window opens
    bool welcome = false;     // the welcome sheet, on a first launch only

    bool operator==(const LaunchPlan&) const = default;
};

// A login launch opens no window and no welcome; "--background" opens no window but keeps the
// welcome for when it first opens; "--page" opens the window on that page in every mode. Without
// a system tray the window always opens, or the program would run with no way to reach it.
LaunchPlan planLaunch(const LaunchArguments& arguments, bool trayAvailable);

} // namespace quillmere
