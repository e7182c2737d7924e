/*
 * Keeps the answers of the newest load: load() hands out a number, and a setter takes an answer
 * only if it brings that number back.
 */
#include "Features/History/HistoryState.h"

#include <utility>

namespace quillmere {

uint64_t HistoryState::load(HistoryRange range) {
    range_ = range;
    // If load 2 starts while load 1 is pending, answers carrying 1 are dropped.
    return ++generation_;
}

bool HistoryState::setRows(uint64_t asked, std::vector<SystemRow> rows) {
    if (asked != generation_) return false;
    rows_ = std::move(rows);
    return true;
}

bool HistoryState::setTop(uint64_t asked, std::vector<AppUsageSummary> top) {
    if (asked != generation_) return false;
    top_ = std::move(top);
    return true;
}

bool HistoryState::setEarliest(uint64_t asked, std::optional<Date> earliest) {
    if (asked != generation_) return false;
    earliest_ = earliest;
    return true;
}

bool HistoryState::setSize(uint64_t asked, uint64_t size) {
    if (asked != generation_) return false;
    size_ = size;
    return true;
}

} // namespace quillmere
