#include "Features/Storage/Components/StorageFormat.h"

#include <cmath>

#include <fmt/format.h>

#include "Platform/Linux/Env.h"
#include "Utilities/HomePath.h"

namespace quillmere::StorageFormat {

std::string abbreviated(std::string_view path, std::string_view home) { return HomePath::abbreviated(path, home); }

std::string abbreviated(std::string_view path) { return abbreviated(path, Env::current().home); }

namespace {

// "1 minute ago", "4 minutes ago".
std::string unitsAgo(int64_t count, std::string_view unit) {
    return fmt::format("{} {}{} ago", count, unit, count == 1 ? "" : "s");
}

} // namespace

std::string ago(std::optional<Date> date, Date now) {
    if (!date || !std::isfinite(*date)) return "\u2014";
    const double seconds = now - *date;
    if (!(seconds >= 60)) return "Just now"; // also a date ahead of now, or a clock that is not finite
    constexpr double kMinute = 60, kHour = 3600, kDay = 86400;
    if (seconds < kHour) return unitsAgo(static_cast<int64_t>(seconds / kMinute), "minute");
    if (seconds < kDay) return unitsAgo(static_cast<int64_t>(seconds / kHour), "hour");
    const double days = std::floor(seconds / kDay);
    if (days < 2) return "yesterday";
    if (days < 7) return unitsAgo(static_cast<int64_t>(days), "day");
    if (days < 14) return "last week";
    if (days < 30) return unitsAgo(static_cast<int64_t>(days / 7), "week");
    if (days < 60) return "last month";
    if (days < 365) return unitsAgo(std::min<int64_t>(11, static_cast<int64_t>(days / 30)), "month");
    if (days < 730) return "last year";
    // Beyond any calendar this program will see, the count stays an ordinary number.
    return unitsAgo(static_cast<int64_t>(std::min(days / 365, 1e9)), "year");
}

std::string ago(std::optional<Date> date) { return ago(date, Clock::now()); }

} // namespace quillmere::StorageFormat
