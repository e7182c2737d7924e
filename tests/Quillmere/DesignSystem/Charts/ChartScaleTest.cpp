#include <gtest/gtest.h>

#include <cmath>

#include "DesignSystem/Charts/ChartScale.h"

using namespace quillmere;

TEST(ChartScale, ValueDomains) {
    struct Case { const char* what; double top; double expected; };
    for (const auto& c : std::vector<Case>{{"live, no points", ChartScale::liveTop(std::nullopt, std::nullopt), 1.15},
                                           {"live, all 0.5", ChartScale::liveTop(std::nullopt, 0.5), 1.0},
                                           {"live, peak 80", ChartScale::liveTop(std::nullopt, 80), 92},
                                           {"live, fixed top", ChartScale::liveTop(100.0, 250), 100},
                                           {"history, peak 0.004", ChartScale::historyTop(std::nullopt, 0.004), 0.0046},
                                           {"history, no points", ChartScale::historyTop(std::nullopt, std::nullopt), 1.15},
                                           {"history, all zero", ChartScale::historyTop(std::nullopt, 0), 0.0001},
                                           {"history, fixed top", ChartScale::historyTop(1.0, 0.2), 1.0}})
        EXPECT_NEAR(c.top, c.expected, 1e-12) << c.what;
}

TEST(ChartScale, ValueTicksAreNiceAndAboutThree) {
    struct Case { double top; std::vector<double> expected; };
    for (const auto& c : std::vector<Case>{{1.15, {0, 0.5, 1.0}},
                                           {1.0, {0, 0.5, 1.0}},
                                           {92, {0, 25, 50, 75}},
                                           {100, {0, 50, 100}},
                                           {0.0046, {0, 0.002, 0.004}},
                                           {0, {0}}}) {
        const auto ticks = ChartScale::valueTicks(c.top, 3);
        ASSERT_EQ(ticks.size(), c.expected.size()) << c.top;
        for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.expected[i], 1e-12) << c.top;
    }
}

// An axis that follows its data ends on a labelled line at or above the data's top: 57 °C asks
// for 0…65.55, whose ticks stop at 60, so the plot runs to 80 and the line stays under a label.
TEST(ChartScale, CoveringTicksEndAtOrAboveTheTop) {
    struct Case { double top; std::vector<double> expected; };
    for (const auto& c : std::vector<Case>{{65.55, {0, 20, 40, 60, 80}},
                                           {1.15, {0, 0.5, 1.0, 1.5}},
                                           {1.0, {0, 0.5, 1.0}},
                                           {100, {0, 50, 100}},
                                           {92, {0, 25, 50, 75, 100}},
                                           {0, {0}}}) {
        const auto ticks = ChartScale::coveringTicks(c.top, 3);
        ASSERT_EQ(ticks.size(), c.expected.size()) << c.top;
        for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.expected[i], 1e-12) << c.top;
    }
}

// Labels that name whole units (degrees, bytes per second) need steps of whole units: 9.2 would
// step by 2.5 and round 2.5 to a label of 2 or 3; a domain within one unit gets one step of it.
TEST(ChartScale, TicksFallOnWholeLabelUnits) {
    struct Case { double top, unit; std::vector<double> value, covering; };
    for (const auto& c : std::vector<Case>{{9.2, 0, {0, 2.5, 5, 7.5}, {0, 2.5, 5, 7.5, 10}},
                                           {9.2, 1, {0, 2, 4, 6, 8}, {0, 2, 4, 6, 8, 10}},
                                           {1.15, 1, {0, 1}, {0, 1, 2}},
                                           {1.15, 5, {0}, {0, 5}},
                                           {92, 5, {0, 25, 50, 75}, {0, 25, 50, 75, 100}},
                                           {0, 1, {0}, {0}}}) {
        const auto value = ChartScale::valueTicks(c.top, 3, c.unit);
        const auto covering = ChartScale::coveringTicks(c.top, 3, c.unit);
        ASSERT_EQ(value.size(), c.value.size()) << c.top << " by " << c.unit;
        for (size_t i = 0; i < value.size(); ++i) EXPECT_NEAR(value[i], c.value[i], 1e-12) << c.top << " by " << c.unit;
        ASSERT_EQ(covering.size(), c.covering.size()) << c.top << " by " << c.unit;
        for (size_t i = 0; i < covering.size(); ++i) EXPECT_NEAR(covering[i], c.covering[i], 1e-12) << c.top << " by " << c.unit;
    }
}

TEST(ChartScale, TimeTicksFallOnWholeLocalUnits) {
    // Five minutes of live series: one tick a minute, on whole minutes of the local clock.
    const double start = 1'700'000'017; // 22:13:37 UTC
    auto ticks = ChartScale::timeTicks(start, start + 300, 4, 0);
    ASSERT_EQ(ticks.size(), 5u);
    EXPECT_EQ(ticks.front(), 1'700'000'040);
    for (double t : ticks) EXPECT_EQ(static_cast<long long>(t) % 60, 0);
    // A zone half an hour off UTC shifts hour ticks to its own whole hours.
    ticks = ChartScale::timeTicks(start, start + 4 * 3600, 4, 1800);
    ASSERT_FALSE(ticks.empty());
    for (double t : ticks) EXPECT_EQ((static_cast<long long>(t) + 1800) % 3600, 0);
    // A week: ticks at local midnights, a day or two apart.
    ticks = ChartScale::timeTicks(start, start + 7 * 86400, 4, -5 * 3600);
    ASSERT_GE(ticks.size(), 3u);
    for (double t : ticks) EXPECT_EQ((static_cast<long long>(t) - 5 * 3600) % 86400, 0);
    EXPECT_TRUE(ChartScale::timeTicks(start, start - 1, 4, 0).empty());
}

TEST(ChartScale, Sparkline) {
    const auto ys = [](std::vector<double> values, std::optional<double> max) {
        std::vector<double> out;
        for (const auto& p : ChartScale::sparkline(values, max, 100, 100)) out.push_back(p.y);
        return out;
    };
    EXPECT_TRUE(ys({}, std::nullopt).empty());
    EXPECT_TRUE(ys({0.7}, std::nullopt).empty()); // one value draws nothing
    const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::abs(got[i] - want[i]) > 1e-9) return false;
        return true;
    };
    // Constant values sit on the bottom line: the span is 10 % of the value, t is 0.
    EXPECT_TRUE(near(ys({3, 3, 3}, std::nullopt), {95, 95, 95}));
    EXPECT_TRUE(near(ys({0, 0}, std::nullopt), {95, 95}));
    // A fixed top clips values above it to the top line and negatives to the bottom.
    EXPECT_TRUE(near(ys({50, 150, -20, 100}, 100.0), {52.5, 10, 95, 10}));
    const auto points = ChartScale::sparkline(std::vector<double>{1, 2, 3}, std::nullopt, 200, 40);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_TRUE(near({points[0].x, points[1].x, points[2].x}, {0, 100, 200}));
    EXPECT_TRUE(near({points[0].y, points[1].y, points[2].y}, {38, 21, 4}));
}
