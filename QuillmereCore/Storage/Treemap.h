#pragma once

#include <vector>

namespace quillmere {

// An axis-aligned rectangle in the caller's coordinates (minimum x and y at the origin).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;

    double area() const { return width * height; }
};

// Squarified treemap layout.
namespace Treemap {

// One tile per value, at the value's index, with areas proportional to the values and rows as
// close to square as the method allows. Values are laid out in the order given (never sorted);
// values that are not above zero (and NaN) get the zero rectangle, and so does every value when
// the rectangle has no area.
std::vector<Rect> layout(const std::vector<double>& values, const Rect& rect);

} // namespace Treemap
} // namespace quillmere
