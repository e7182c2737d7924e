#include "Features/Settings/DataPresenter.h"

#include <array>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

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

std::string databasePath(std::string_view dataFolder) { return std::string(dataFolder) + "/history.sqlite"; }

std::string historyStatus(const TimedError& error, Date now) {
    const auto local = [](Date date) {
        const auto seconds = static_cast<std::time_t>(std::floor(date));
        std::tm tm{};
        localtime_r(&seconds, &tm);
        return tm;
    };
    const std::tm then = local(error.date);
    const std::tm today = local(now);
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string since = fmt::format("{:02}:{:02}", then.tm_hour, then.tm_min);
    if (then.tm_year != today.tm_year || then.tm_yday != today.tm_yday)
        since = fmt::format("{} {}, {}", kMonths[static_cast<size_t>(then.tm_mon) % 12], then.tm_mday, since);
    std::string reason = error.message;
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n')) reason.pop_back();
    return "History hasn't been saved since " + since + ": " + reason + ".";
}

} // namespace quillmere::DataPresenter
