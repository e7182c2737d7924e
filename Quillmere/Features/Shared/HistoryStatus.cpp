/*
 * Turns a timed error into one sentence, with the start as a clock time and the reason trimmed to
 * end in a single full stop.
 */
#include "Features/Shared/HistoryStatus.h"

#include <array>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace quillmere {

std::string historyStatus(const TimedError& error, Date now) {
    const auto local = [](Date date) {
        // Rounds down rather than towards zero, so a fraction never moves the time into a later
        // second.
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
    // The year is compared too, since the same day number recurs each year. An error from
    // yesterday at 09:05 reads "Mar 3, 09:05", one from today just "09:05".
    if (then.tm_year != today.tm_year || then.tm_yday != today.tm_yday)
        since = fmt::format("{} {}, {}", kMonths[static_cast<size_t>(then.tm_mon) % 12], then.tm_mday, since);
    // "Disk full.\n" becomes "Disk full", so the full stop added below isn't doubled.
    std::string reason = error.message;
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n')) reason.pop_back();
    return "History hasn't been saved since " + since + ": " + reason + ".";
}

} // namespace quillmere
