#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Features/Storage/Components/CapacitySegment.h"

// What Legend shows, without widgets: one entry per segment with bytes, in adaptive columns.
namespace quillmere::LegendPresenter {

inline constexpr double kMinimumColumn = 190;
inline constexpr double kColumnSpacing = 14;
inline constexpr double kRowSpacing = 8;

struct Entry {
    std::string id;
    std::string label;
    std::string size; // the size, then " · " and the share of `total` in whole percent when there is one
    Swatch color;
    std::string tooltip; // the segment's detail, empty without one
    bool operator==(const Entry&) const = default;
};

// No total, or a total of 0, gives sizes without a share; a segment larger than the total shows
// its share above 100 %.
std::vector<Entry> entries(const std::vector<CapacitySegment>& items, std::optional<uint64_t> total);

// As many columns of at least kMinimumColumn as `width` holds, at least one.
int columns(double width);
// Rows needed for `count` entries in `columns` columns, filled row by row.
int rows(size_t count, int columns);

} // namespace quillmere::LegendPresenter
