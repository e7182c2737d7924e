#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Settings/SettingsPresenter.h"
#include "Platform/Linux/MountInfo.h"

// The Privacy tab: which permissions Quillmere uses, what stays on the computer, and the support
// and reset actions.
namespace quillmere::PrivacyPresenter {

using SettingsPresenter::Row;

inline constexpr std::string_view kPermissions = "Permissions";
inline constexpr std::string_view kPrivacy = "Privacy";
inline constexpr std::string_view kSupport = "Support";
inline constexpr std::string_view kOpenSettings = "Open Settings";
inline constexpr std::string_view kReport = "Report…";
inline constexpr std::string_view kRead = "Read…";
inline constexpr std::string_view kReset = "Reset";
inline constexpr std::string_view kResetDone = "Every setting is back to its default.";
// A reset leaves the login item alone.
inline constexpr std::string_view kResetDoneLoginKept = "Every setting is back to its default but Launch at login, "
                                                        "which stays on.";
inline constexpr std::string_view kDisclaimerPage = "disclaimer.html";

// A permission row: a check mark when granted, or a button that opens the desktop's settings.
struct Permission {
    Row row;
    bool granted = false;
    std::optional<std::string> action; // the button's title

    bool operator==(const Permission&) const = default;
};

// What the tab knows of this computer.
struct Facts {
    bool processesVisible = true;           // other users' processes are listed
    bool notificationSettingsFound = false; // the desktop's notification settings can be opened
};

// Process metrics, Notifications, Bluetooth, Audio capture.
std::vector<Permission> permissions(const Facts& facts);
Row privacyStatement();
Row reportBug();
Row disclaimer();
// Once reset, the row says so under its title, and that Launch at login stays on where it is.
Row resetAll(bool done = false, bool loginOn = false);
// What a screen reader calls a row's button ("Reset", "Report…", "Read…"), which alone says
// nothing of what it acts on: the row's title where that begins with the button's word ("Reset
// all settings"), else the word and the title ("Read Disclaimer").
std::string buttonName(std::string_view button, const Row& row);

// Whether /proc shows other users' processes: its "hidepid" option is absent, "0" or "off".
bool processesVisible(const std::vector<MountEntry>& mounts);

// The desktop's notification settings as a program and its arguments: GNOME's control centre or
// KDE's settings module, whichever desktop $XDG_CURRENT_DESKTOP names and whose program is found in
// `searchPath`. Absent on other desktops or when the program is missing.
using IsExecutable = std::function<bool(const std::string& path)>;
std::optional<std::vector<std::string>> notificationSettingsCommand(std::string_view currentDesktop,
                                                                    const std::vector<std::string>& searchPath,
                                                                    const IsExecutable& isExecutable);
// A regular file this process may run.
bool isExecutableFile(const std::string& path);

} // namespace quillmere::PrivacyPresenter
