#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Features/Storage/Components/Swatch.h"

namespace quillmere {

// One coloured share of a whole, for CapacityBar and Legend. The caller builds the list; the
// views keep its order and leave out only segments of 0 bytes.
struct CapacitySegment {
    std::string id; // unique among its siblings: a kind's raw value, or a word such as "free"
    std::string label;
    uint64_t bytes = 0;
    Swatch color;
    bool hatched = false;              // diagonal stripes over the fill (space the system reclaims)
    std::optional<std::string> detail; // the legend entry's tooltip

    bool operator==(const CapacitySegment&) const = default;
};

} // namespace quillmere
