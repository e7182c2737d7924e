/*
 * Turns a width into a column count, a list of spans into rows, and a row's card count into a cell
 * width, keeping no state between calls. The column count feeds rows, and each row's own size
 * feeds cellWidth, so a row with fewer cards has wider ones.
 */
#include "DesignSystem/CardGridMath.h"

#include <algorithm>
#include <cmath>

namespace quillmere::CardGridMath {

int columnCount(double width, double minimum, double spacing, size_t children) {
    const double limit = static_cast<double>(std::max<size_t>(children, 1));
    const double denominator = minimum + spacing;
    if (!std::isfinite(width) || !std::isfinite(denominator) || denominator <= 0) return 1;
    // One spacing is added to the width because n columns have n - 1 gaps. For width 1000, minimum
    // 400 and spacing 16 this is 1016 / 416 = 2.44, so 2 columns.
    const double fit = std::trunc((width + spacing) / denominator);
    if (std::isnan(fit) || fit < 1) return 1;
    return static_cast<int>(std::min(fit, limit)); // clamped before the conversion, so it cannot overflow
}

std::vector<Row> rows(const std::vector<CardSpan>& spans, int cols) {
    cols = std::max(cols, 1);
    std::vector<Row> result;
    std::vector<size_t> pending;
    const auto flush = [&] {
        const size_t n = pending.size();
        if (n == 0) return;
        const size_t c = static_cast<size_t>(cols);
        // Both divisions round up. Five half cards in 4 columns need 2 rows, so each row takes up
        // to 3 and the split is 3 + 2, not 4 + 1.
        const size_t rowCount = (n + c - 1) / c;
        const size_t perRow = (n + rowCount - 1) / rowCount;
        for (size_t start = 0; start < n; start += perRow)
            result.push_back({.indices = {pending.begin() + static_cast<std::ptrdiff_t>(start),
                                          pending.begin() + static_cast<std::ptrdiff_t>(std::min(n, start + perRow))},
                              .full = false});
        pending.clear();
    };
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i] == CardSpan::full || cols == 1) {
            // The waiting half cards go out before the full one, which keeps the rows in child
            // order.
            flush();
            result.push_back({.indices = {i}, .full = true});
        } else {
            pending.push_back(i);
        }
    }
    flush();
    return result;
}

double cellWidth(double width, double spacing, size_t k) {
    if (k == 0) return 0;
    return (width - spacing * static_cast<double>(k - 1)) / static_cast<double>(k);
}

} // namespace quillmere::CardGridMath
