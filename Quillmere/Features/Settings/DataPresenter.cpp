/*
 * Supplies the Data tab's row descriptions and formats its hour, day and path texts. Each function
 * works from its arguments and fixed text alone and keeps no state, so they can be called in
 * whatever order the tab needs. The footer shortens its folder with the same helper that is
 * offered on its own.
 */
#include "Features/Settings/DataPresenter.h"

#include "Utilities/HomePath.h"

namespace quillmere::DataPresenter {

Row systemProcesses() {
    return {.symbol = "person.2.fill",
            .hue = Hue::gray,
            .title = "System and other users' processes",
            .detail = "Include the system's and other accounts' processes in process lists."};
}

Row projectDetection() {
    return {.symbol = "folder.fill", .hue = Hue::teal, .title = "Detect projects and dev servers", .detail = std::nullopt};
}

Row idleServers() {
    return {.symbol = "hourglass", .hue = Hue::orange, .title = "Flag idle dev servers after", .detail = std::nullopt};
}

Row keepHistory() {
    return {.symbol = "clock.arrow.circlepath", .hue = Hue::indigo, .title = "Keep history for", .detail = std::nullopt};
}

Row database() { return {.symbol = "folder", .hue = Hue::blue, .title = "Database", .detail = std::nullopt}; }

Row deleteHistory() {
    return {.symbol = "trash.fill",
            .hue = Hue::red,
            .title = "Delete all history",
            .detail = "Removes metrics, alerts and sessions."};
}

std::string hours(int value) { return std::to_string(value) + " h"; }
std::string days(int value) { return std::to_string(value) + " days"; }

std::string tildePath(std::string_view path, std::string_view home) { return HomePath::abbreviated(path, home); }

std::string historyFooter(std::string_view dataFolder, std::string_view home) {
    return "Stored in " + tildePath(dataFolder, home) +
           ". Minute averages roll up to 15-minute and hourly buckets as they age.";
}

// Joins with its own slash, so the folder is expected without one at the end: "/a/b" gives
// "/a/b/history.sqlite". The path stays in full, since "~" is for display and the file system does
// not expand it.
std::string databasePath(std::string_view dataFolder) { return std::string(dataFolder) + "/history.sqlite"; }

} // namespace quillmere::DataPresenter
