/*
 * Divides a rectangle into tiles by the greedy squarified method. Values above zero are scaled to
 * areas that fill the rectangle, then gathered into a row for as long as the row's worst aspect
 * ratio does not rise. `place` writes a finished row along the shorter side of what remains and
 * shrinks `remaining`, which the next row is measured against.
 */
#include "Storage/Treemap.h"

#include <algorithm>
#include <limits>

namespace quillmere::Treemap {

std::vector<Rect> layout(const std::vector<double>& values, const Rect& rect) {
    std::vector<Rect> out(values.size());
    std::vector<size_t> taking;
    double sum = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] > 0) {
            // Indices are kept, not values, so that each tile lands at its value's own place in
            // the result.
            taking.push_back(i);
            sum += values[i];
        }
    // The negated comparisons also catch NaN, which `<= 0` would let through.
    if (taking.empty() || !(sum > 0) || !(rect.width > 0) || !(rect.height > 0)) return out;

    const double scale = rect.width * rect.height / sum;
    Rect remaining = rect;
    std::vector<size_t> row;

    // The worse aspect ratio of a row laid along a side of length `side`.
    auto worst = [&](const std::vector<size_t>& candidate, double side) {
        if (candidate.empty()) return std::numeric_limits<double>::infinity();
        double total = 0;
        double smallest = std::numeric_limits<double>::infinity();
        double largest = 0;
        for (size_t index : candidate) {
            const double area = values[index] * scale;
            total += area;
            smallest = std::min(smallest, area);
            largest = std::max(largest, area);
        }
        if (!(total > 0) || !(smallest > 0)) return std::numeric_limits<double>::infinity();
        const double side2 = side * side;
        // A tile of area a in a row of area t is t/side thick and a*side/t long. The first ratio
        // peaks at the smallest tile, the second at the largest, so these two cover the row.
        return std::max(total * total / (side2 * smallest), side2 * largest / (total * total));
    };

    auto place = [&](const std::vector<size_t>& placed) {
        double area = 0;
        for (size_t index : placed) area += values[index] * scale;
        const double w = remaining.width;
        const double h = remaining.height;
        if (h <= w) {
            // Wider than tall: a column at the left edge.
            const double thickness = h > 0 ? area / h : 0;
            double y = remaining.y;
            for (size_t index : placed) {
                const double tile = thickness > 0 ? values[index] * scale / thickness : 0;
                out[index] = Rect{.x = remaining.x, .y = y, .width = thickness, .height = tile};
                y += tile;
            }
            remaining = Rect{.x = remaining.x + thickness, .y = remaining.y, .width = std::max(0.0, w - thickness),
                             .height = h};
        } else {
            // Taller than wide: a strip at the top edge.
            const double thickness = w > 0 ? area / w : 0;
            double x = remaining.x;
            for (size_t index : placed) {
                const double tile = thickness > 0 ? values[index] * scale / thickness : 0;
                out[index] = Rect{.x = x, .y = remaining.y, .width = tile, .height = thickness};
                x += tile;
            }
            remaining = Rect{.x = remaining.x, .y = remaining.y + thickness, .width = w,
                             .height = std::max(0.0, h - thickness)};
        }
    };

    for (size_t at = 0; at < taking.size();) {
        const size_t index = taking[at];
        const double side = std::min(remaining.width, remaining.height);
        if (row.empty()) {
            row.push_back(index);
            ++at;
            continue;
        }
        std::vector<size_t> grown = row;
        grown.push_back(index);
        // In a 6 by 4 rectangle with areas 6, 6, 4 and more, summing to 24, the ratio goes from
        // 2.67 to 1.5 with the second tile and would be 4 with the third. The row closes with two
        // tiles, each 3 by 2.
        if (worst(grown, side) <= worst(row, side)) {
            row = std::move(grown);
            ++at;
            continue;
        }
        // `at` stays put, so the value that did not fit opens the next row, measured against the
        // new remainder.
        place(row);
        row.clear();
    }
    if (!row.empty()) place(row);
    return out;
}

} // namespace quillmere::Treemap
