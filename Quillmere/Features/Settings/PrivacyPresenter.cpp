/*
 * Turns facts about the computer into the rows, button names and commands shown for privacy
 * settings, as plain values without widgets. The row functions hold fixed wording that varies only
 * with the facts or flags passed in. The detection functions supply those facts: one judges a list
 * of mounts, another looks for a settings program through a file test it is handed, and
 * isExecutableFile asks the file system itself. No state is kept between calls, so they can come
 * in any order.
 */
#include "Features/Settings/PrivacyPresenter.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::PrivacyPresenter {

std::vector<Permission> permissions(const Facts& facts) {
    std::vector<Permission> out;
    out.push_back({.row = {.symbol = "cpu",
                           .hue = Hue::blue,
                           .title = "Process metrics",
                           .detail = "Your own processes. Others show limited metrics; no special access is requested."},
                   .granted = facts.processesVisible,
                   .action = std::nullopt});
    // granted is false whatever the facts say, so this row never claims that notifications are
    // allowed. It offers a button when a settings program was found, and otherwise shows neither
    // button nor mark.
    out.push_back({.row = {.symbol = "bell.fill", .hue = Hue::red, .title = "Notifications", .detail = "Used for alerts you enable."},
                   .granted = false,
                   .action = facts.notificationSettingsFound ? std::optional<std::string>(kOpenSettings) : std::nullopt});
    out.push_back({.row = {.symbol = "dot.radiowaves.left.and.right",
                           .hue = Hue::blue,
                           .title = "Bluetooth",
                           .detail = "Reads battery levels of paired devices."},
                   .granted = false,
                   .action = std::nullopt});
    out.push_back({.row = {.symbol = "mic.slash.fill",
                           .hue = Hue::gray,
                           .title = "Audio capture",
                           .detail = "Not requested. Quillmere never records audio."},
                   .granted = false,
                   .action = std::nullopt});
    return out;
}

Row privacyStatement() {
    return {.symbol = "hand.raised.fill",
            .hue = Hue::green,
            .title = "Your data stays on this computer",
            .detail = "No application names, process names, file paths, metrics or history are sent anywhere. The "
                      "only network requests are to loopback AI servers and the local Docker socket, if you run "
                      "them, and an optional once-a-day check of this site\u2019s public version file (Settings "
                      "\u25b8 Updates). Packet contents are never captured."};
}

Row reportBug() {
    return {.symbol = "ladybug.fill",
            .hue = Hue::orange,
            .title = "Report a bug",
            .detail = "Reports are written as an email to the developer; nothing is sent until you press Send."};
}

Row disclaimer() {
    return {.symbol = "info.circle.fill", .hue = Hue::gray, .title = "Disclaimer", .detail = "Quillmere is an independent app."};
}

// loginOn counts only once done is true: resetAll(false, true) still gives a row without a detail.
Row resetAll(bool done, bool loginOn) {
    return {.symbol = "arrow.counterclockwise",
            .hue = Hue::gray,
            .title = "Reset all settings",
            .detail = !done   ? std::nullopt
                      : loginOn ? std::optional<std::string>(kResetDoneLoginKept)
                                : std::optional<std::string>(kResetDone)};
}

std::string buttonName(std::string_view button, const Row& row) {
    // The ellipsis is one character but three bytes in UTF-8, so it is cut by the size of the
    // string, not by one.
    constexpr std::string_view kEllipsis = "\u2026";
    if (button.ends_with(kEllipsis)) button.remove_suffix(kEllipsis.size());
    const std::string word(button);
    // The added space makes the match end at a whole word. "Report…" becomes "Report", and "Report
    // a bug" starts with "Report ", so the title is the name as it stands.
    if (row.title.starts_with(word + " ")) return row.title;
    return word + " " + row.title;
}

namespace {

// The value of `name=` in a comma-separated option list.
std::optional<std::string_view> option(std::string_view options, std::string_view name) {
    // Takes one item per turn. In "rw,hidepid=2" the item "rw" is too short, three characters are
    // dropped, and "hidepid=2" yields "2". The result is a view into the list, so the list's text
    // must outlive it.
    while (!options.empty()) {
        const size_t comma = options.find(',');
        const std::string_view item = options.substr(0, comma);
        // The size test comes first because it keeps the index of the '=' inside the item.
        // Requiring '=' right after the name stops a longer option name with the same beginning
        // from matching.
        if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '=')
            return item.substr(name.size() + 1);
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

} // namespace

bool processesVisible(const std::vector<MountEntry>& mounts) {
    const MountEntry* proc = MountInfo::holding(mounts, "/proc");
    // With no mount found for /proc, or one of another type, there is no hidepid to read, and
    // processes count as visible.
    if (!proc || proc->fsType != "proc") return true;
    // Newer kernels list it with the superblock's options, older ones with the mount's.
    auto hidepid = option(proc->superOptions, "hidepid");
    // The mount's options are read only when the superblock's lack the option; a "0" found there
    // is final.
    if (!hidepid) hidepid = option(proc->options, "hidepid");
    return !hidepid || *hidepid == "0" || *hidepid == "off";
}

std::optional<std::vector<std::string>> notificationSettingsCommand(std::string_view currentDesktop,
                                                                    const std::vector<std::string>& searchPath,
                                                                    const IsExecutable& isExecutable) {
    // A colon-separated list of names, such as "ubuntu:GNOME".
    const auto names = [&](std::string_view wanted) {
        // Compares whole names, case included. For "ubuntu:GNOME" the first turn sees "ubuntu",
        // drops seven characters and then matches "GNOME". An empty list compares one empty name
        // and ends with false.
        std::string_view rest = currentDesktop;
        while (true) {
            const size_t colon = rest.find(':');
            if (rest.substr(0, colon) == wanted) return true;
            if (colon == std::string_view::npos) return false;
            rest.remove_prefix(colon + 1);
        }
    };
    struct Tool {
        std::string_view desktop;
        std::string_view program;
        std::string_view argument;
    };
    // This order decides when the desktop list names both. A named desktop whose program is
    // missing doesn't end the search; the next entry is still tried.
    for (const Tool& tool : {Tool{"GNOME", "gnome-control-center", "notifications"},
                             Tool{"KDE", "kcmshell5", "kcm_notifications"}}) {
        if (!names(tool.desktop)) continue;
        // The first folder holding the program wins, as in a shell's path search.
        for (const std::string& folder : searchPath) {
            const std::string path = folder + "/" + std::string(tool.program);
            if (isExecutable(path)) return std::vector<std::string>{path, std::string(tool.argument)};
        }
    }
    return std::nullopt;
}

bool isExecutableFile(const std::string& path) {
    struct stat info{};
    // stat follows symbolic links, so a link to a program passes. The regular-file test is needed
    // because a directory can also pass X_OK, where it means permission to enter. Any failed call
    // gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace quillmere::PrivacyPresenter
