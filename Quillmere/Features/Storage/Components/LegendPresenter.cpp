/*
 * Turns capacity segments into the strings Legend draws and works out how many columns and rows
 * they take, from the arguments alone.
 */
#include "Features/Storage/Components/LegendPresenter.h"

#include <algorithm>
#include <cmath>

#include "Utilities/Formatters.h"

namespace quillmere::LegendPresenter {

std::vector<Entry> entries(const std::vector<CapacitySegment>& items, std::optional<uint64_t> total) {
    std::vector<Entry> out;
    for (const auto& s : items) {
        // An empty segment gets no entry, so an entry's index can differ from its segment's.
        if (s.bytes == 0) continue;
        std::string size = Formatters::storage(s.bytes);
        if (total && *total > 0)
            size += " \u00B7 " + Formatters::percent(static_cast<double>(s.bytes) / static_cast<double>(*total), 0);
        out.push_back({.id = s.id, .label = s.label, .size = std::move(size), .color = s.color,
                       .tooltip = s.detail.value_or(std::string())});
    }
    return out;
}

int columns(double width) {
    if (!(width > kMinimumColumn)) return 1;
    // N columns need N - 1 gaps, so one gap is added before dividing: 394 px gives 408 / 204 = 2
    // columns, 393 px gives 1.
    const double fit = std::floor((width + kColumnSpacing) / (kMinimumColumn + kColumnSpacing));
    return static_cast<int>(std::clamp(fit, 1.0, 64.0));
}

int rows(size_t count, int columns) {
    if (count == 0) return 0;
    const size_t c = static_cast<size_t>(std::max(columns, 1));
    return static_cast<int>((count + c - 1) / c);
}

} // namespace quillmere::LegendPresenter
