/*
 * Checks Treemap::layout from three sides: inputs that leave nothing to draw, small layouts worked
 * out by hand, and random ones judged by properties alone. The hand-worked cases pin the exact
 * position and order of tiles. The random cases can't know positions, so they ask that each area
 * is in proportion to its value, that tiles stay inside the bounds and that no two overlap. Result
 * i is matched with value i throughout, so a value without a tile must still keep its place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Storage/Treemap.h"

using namespace quillmere;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tolerance absorbs rounding when an edge is rebuilt as position plus size.
bool inside(const Rect& tile, const Rect& bounds) {
    constexpr double eps = 1e-9;
    return tile.x >= bounds.x - eps && tile.y >= bounds.y - eps && tile.x + tile.width <= bounds.x + bounds.width + eps &&
           tile.y + tile.height <= bounds.y + bounds.height + eps;
}

// Tiles that only share an edge don't overlap: with one ending at x = 100 and the next starting
// there, 100 + eps < 100 is false.
bool overlap(const Rect& a, const Rect& b) {
    constexpr double eps = 1e-9;
    return a.x + eps < b.x + b.width && b.x + eps < a.x + a.width && a.y + eps < b.y + b.height &&
           b.y + eps < a.y + a.height;
}

} // namespace

TEST(Treemap, DegenerateInputsGiveZeroRectangles) {
    const Rect bounds{.width = 300, .height = 200};
    struct Case {
        std::vector<double> values;
        Rect rect;
    };
    const std::vector<Case> cases{{{}, bounds},
                                  {{0, 0, 0}, bounds},
                                  {{-1, kNaN}, bounds},
                                  {{1, 2}, Rect{.width = 0, .height = 200}},
                                  {{1, 2}, Rect{.width = 300, .height = 0}},
                                  {{1, 2}, Rect{.width = -5, .height = 10}}};
    // The expected vector holds one default Rect for each value, so the result must have the
    // input's length even when nothing is drawn; no values give an empty vector.
    for (const auto& c : cases)
        EXPECT_EQ(Treemap::layout(c.values, c.rect), std::vector<Rect>(c.values.size())) << c.values.size();
}

TEST(Treemap, KnownLayouts) {
    EXPECT_EQ(Treemap::layout({5}, Rect{.x = 10, .y = 20, .width = 300, .height = 200}),
              (std::vector<Rect>{{10, 20, 300, 200}}));
    EXPECT_EQ(Treemap::layout({1, 1}, Rect{.width = 200, .height = 100}),
              (std::vector<Rect>{{0, 0, 100, 100}, {100, 0, 100, 100}}))
        << "two squares, the first at the left";
    // Taller than wide: the first row is a strip along the top.
    EXPECT_EQ(Treemap::layout({1, 1}, Rect{.width = 100, .height = 200}),
              (std::vector<Rect>{{0, 0, 100, 100}, {0, 100, 100, 100}}));
    // Zero, negative and NaN values keep their index with the zero rectangle; the rest are laid
    // out as if they were absent.
    EXPECT_EQ(Treemap::layout({1, 0, -3, kNaN, 1}, Rect{.width = 200, .height = 100}),
              (std::vector<Rect>{{0, 0, 100, 100}, {}, {}, {}, {100, 0, 100, 100}}));
    // The classic example: 6, 6, 4, 3, 2, 2, 1 in a 6 × 4 rectangle.
    const auto tiles = Treemap::layout({6, 6, 4, 3, 2, 2, 1}, Rect{.width = 6, .height = 4});
    ASSERT_EQ(tiles.size(), 7u);
    // The values sum to 24, the area of the rectangle, so each value is its tile's area. The first
    // two take 12 of it: over the height of 4 that is a column 3 wide, split into two tiles 2
    // high.
    EXPECT_EQ(tiles[0], (Rect{0, 0, 3, 2}));
    EXPECT_EQ(tiles[1], (Rect{0, 2, 3, 2}));
    // What is left (3 × 4) is taller than wide: 4 and 3 share a strip 7/3 high along the top.
    auto near = [](const Rect& a, const Rect& b) {
        return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
               std::abs(a.height - b.height) < 1e-9;
    };
    // 4 + 3 = 7 over a width of 3 gives the height 7/3; the widths are then 4 / (7/3) = 12/7 and 3
    // / (7/3) = 9/7, together 3 again. Thirds and sevenths aren't exact in binary, hence near and
    // not ==.
    EXPECT_TRUE(near(tiles[2], Rect{3, 0, 12.0 / 7, 7.0 / 3}));
    EXPECT_TRUE(near(tiles[3], Rect{3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3}));
}

TEST(Treemap, TilesCoverTheRectangleInProportion) {
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> size(0.5, 1000);
    for (int round = 0; round < 50; ++round) {
        // From 2 values in round 0 up to 41 in round 39.
        std::vector<double> values(2 + round % 40);
        for (auto& v : values) v = size(random);
        std::sort(values.begin(), values.end(), std::greater<>());
        // Zero is below every drawn size, so the descending order holds, and the other values keep
        // the total above zero.
        if (round % 5 == 0) values.back() = 0;
        // The origin is away from 0,0, so a layout that forgot to add x and y would fall outside
        // the bounds.
        const Rect bounds{.x = 3, .y = -7, .width = 250.0 + round * 13, .height = 90.0 + round * 7};
        const auto tiles = Treemap::layout(values, bounds);
        ASSERT_EQ(tiles.size(), values.size());
        double total = 0;
        for (double v : values) total += v;
        double covered = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            covered += tiles[i].area();
            // The tolerance grows with the rectangle: round 0 is 250 × 90 = 22,500, which allows
            // 0.0225. A value of 0 must come out with no area.
            EXPECT_NEAR(tiles[i].area(), bounds.area() * values[i] / total, 1e-6 * bounds.area()) << round << ":" << i;
            if (values[i] > 0) {
                EXPECT_TRUE(inside(tiles[i], bounds)) << round << ":" << i;
            }
            for (size_t j = 0; j < i; ++j)
                if (values[i] > 0 && values[j] > 0) {
                    EXPECT_FALSE(overlap(tiles[i], tiles[j])) << round << ":" << i << "," << j;
                }
        }
        EXPECT_NEAR(covered, bounds.area(), 1e-6 * bounds.area()) << round;
    }
}
