/*
 * Maps each history period to its short text, its label and its length in seconds, and finds a
 * period again from its short text.
 */
#include "History/HistoryRange.h"

namespace quillmere {

std::string_view toString(HistoryRange range) {
    switch (range) {
    case HistoryRange::hour1: return "1H";
    case HistoryRange::hours12: return "12H";
    case HistoryRange::hours24: return "24H";
    case HistoryRange::days7: return "7D";
    case HistoryRange::days30: return "30D";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; label() and
    // seconds() fall back to one hour too.
    return "1H";
}

std::optional<HistoryRange> historyRangeFromString(std::string_view text) {
    // Searching with toString() keeps both directions in step. The match is exact, so "1h" gives
    // nullopt, and a new range is found only once it is in allHistoryRanges.
    for (HistoryRange range : allHistoryRanges)
        if (toString(range) == text) return range;
    return std::nullopt;
}

std::string_view label(HistoryRange range) {
    switch (range) {
    case HistoryRange::hour1: return "1 hour";
    case HistoryRange::hours12: return "12 hours";
    case HistoryRange::hours24: return "24 hours";
    case HistoryRange::days7: return "7 days";
    case HistoryRange::days30: return "30 days";
    }
    return "1 hour";
}

double seconds(HistoryRange range) {
    switch (range) {
    case HistoryRange::hour1: return 3600;
    case HistoryRange::hours12: return 43200;
    case HistoryRange::hours24: return 86400;
    case HistoryRange::days7: return 604800;
    case HistoryRange::days30: return 2592000;
    }
    return 3600;
}

} // namespace quillmere
