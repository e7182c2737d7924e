#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

// The periods the history page offers.
enum class HistoryRange { hour1, hours12, hours24, days7, days30 };

inline constexpr std::array<HistoryRange, 5> allHistoryRanges{
    HistoryRange::hour1, HistoryRange::hours12, HistoryRange::hours24, HistoryRange::days7, HistoryRange::days30};

// The text value, also the identity and the JSON form: "1H", "12H", "24H", "7D", "30D".
std::string_view toString(HistoryRange range);
std::optional<HistoryRange> historyRangeFromString(std::string_view text);
std::string_view label(HistoryRange range);
double seconds(HistoryRange range);

} // namespace quillmere
