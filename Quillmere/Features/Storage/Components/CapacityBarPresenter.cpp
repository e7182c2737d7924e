#include "Features/Storage/Components/CapacityBarPresenter.h"

#include <algorithm>
#include <limits>

#include "Utilities/Formatters.h"

namespace quillmere::CapacityBarPresenter {

std::vector<Placed> layout(const std::vector<CapacitySegment>& segments, double width) {
    uint64_t total = 0;
    size_t shown = 0;
    for (const auto& s : segments) {
        // Saturates rather than wrapping: a wrapped sum would make every share enormous.
        total = s.bytes > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max()
                                                                       : total + s.bytes;
        if (s.bytes > 0) ++shown;
    }
    const double gaps = shown > 1 ? kGap * static_cast<double>(shown - 1) : 0;
    const double room = std::max(0.0, width - gaps);
    const double denominator = static_cast<double>(std::max<uint64_t>(total, 1));
    std::vector<Placed> placed;
    placed.reserve(shown);
    double x = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].bytes == 0) continue;
        const double w = std::max(kMinimumWidth, room * static_cast<double>(segments[i].bytes) / denominator);
        placed.push_back({.index = i, .x = x, .width = w});
        x += w + kGap;
    }
    return placed;
}

std::vector<Stripe> hatch(double width, double height) {
    std::vector<Stripe> stripes;
    if (!(height > 0) || !(width > 0)) return stripes;
    for (double x = -height; x < width; x += kStripeSpacing)
        stripes.push_back({.x1 = x, .y1 = height, .x2 = x + height, .y2 = 0});
    return stripes;
}

std::string tooltip(const CapacitySegment& segment) {
    return segment.label + ": " + Formatters::storage(segment.bytes);
}

std::string spokenValue(const std::vector<CapacitySegment>& segments) {
    std::string value;
    for (const auto& s : segments) {
        if (s.bytes == 0) continue;
        if (!value.empty()) value += ", ";
        value += s.label + " " + Formatters::storage(s.bytes);
    }
    return value;
}

} // namespace quillmere::CapacityBarPresenter
