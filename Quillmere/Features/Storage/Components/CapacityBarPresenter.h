#pragma once

#include <string>
#include <vector>

#include "Features/Storage/Components/CapacitySegment.h"

// Where CapacityBar draws each segment, without widgets. Widths are in logical pixels.
namespace quillmere::CapacityBarPresenter {

inline constexpr double kGap = 1.5;        // between two shown segments
inline constexpr double kMinimumWidth = 2; // a tiny share stays visible as a sliver
inline constexpr double kStripeSpacing = 6;
inline constexpr std::string_view kAccessibleName = "Storage breakdown";

struct Placed {
    size_t index = 0; // into the segments given
    double x = 0;
    double width = 0;
    bool operator==(const Placed&) const = default;
};

// The segments with bytes, left to right: each takes its share of the sum of all bytes out of the
// width less the gaps, and at least kMinimumWidth. Widths are not rescaled afterwards, so a row
// with slivers may end a little past `width`.
std::vector<Placed> layout(const std::vector<CapacitySegment>& segments, double width);

struct Stripe {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Stripe&) const = default;
};

// Stripes at 45°, rising to the right, 6 apart, for a segment of `width` × `height` in its own
// coordinates: the first starts `height` left of it, so its left end is covered too; the last
// may run up to `height` past its right edge (the bar's outline clips them).
std::vector<Stripe> hatch(double width, double height);

// label + ": " + size.
std::string tooltip(const CapacitySegment& segment);
// Every segment with bytes as label + " " + size, joined by ", ".
std::string spokenValue(const std::vector<CapacitySegment>& segments);

} // namespace quillmere::CapacityBarPresenter
