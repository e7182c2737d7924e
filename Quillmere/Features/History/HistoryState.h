#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "History/HistoryRange.h"
#include "History/HistoryRecords.h"
#include "History/HistoryRows.h"

namespace quillmere {

// What the history page holds: the chosen range and what the loads brought. Choosing a range
// starts a new generation and clears nothing, so the previous range's figures stay until the new
// ones replace them; an answer of an older generation is dropped, so a slow answer for one range
// never shows under another range's title.
class HistoryState {
public:
    HistoryRange range() const { return range_; }
    uint64_t generation() const { return generation_; }
    // Chooses `range` (again) and gives the generation its answers carry.
    uint64_t load(HistoryRange range);

    // Each takes an answer of generation `asked`; false (and nothing changes) when a newer load
    // began since.
    bool setRows(uint64_t asked, std::vector<SystemRow> rows);
    bool setTop(uint64_t asked, std::vector<AppUsageSummary> top);
    bool setEarliest(uint64_t asked, std::optional<Date> earliest);
    bool setSize(uint64_t asked, uint64_t size);

    const std::vector<SystemRow>& rows() const { return rows_; }
    const std::vector<AppUsageSummary>& top() const { return top_; }
    const std::optional<Date>& earliest() const { return earliest_; }
    uint64_t size() const { return size_; }

private:
    HistoryRange range_ = HistoryRange::hours24;
    uint64_t generation_ = 0;
    std::vector<SystemRow> rows_;
    std::vector<AppUsageSummary> top_;
    std::optional<Date> earliest_;
    uint64_t size_ = 0;
};

} // namespace quillmere
