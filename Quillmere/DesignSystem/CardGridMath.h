#pragma once

#include <cstddef>
#include <vector>

// The card grid's arithmetic, without widgets.
namespace quillmere {

// A card spans the whole grid or shares a row with its neighbouring half cards.
enum class CardSpan { full, half };

namespace CardGridMath {

struct Row {
    std::vector<size_t> indices; // children in this row, in child order
    bool full = false;           // made for one full-width card
    bool operator==(const Row&) const = default;
};

// max(1, ⌊(width + spacing) / (minimum + spacing)⌋), kept within 1…children (at least 1) for any
// input: a non-finite width or a non-positive denominator gives 1.
int columnCount(double width, double minimum, double spacing, size_t children);

// Full cards stand alone; each run of half cards is cut into as few rows as `cols` allows, with the
// same number of cards in every row but possibly the last.
std::vector<Row> rows(const std::vector<CardSpan>& spans, int cols);

// The width of each of k cards sharing `width`.
double cellWidth(double width, double spacing, size_t k);

} // namespace CardGridMath
} // namespace quillmere
