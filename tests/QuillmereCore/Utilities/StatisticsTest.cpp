/*
 * Covers the numeric helpers: a time series that merges and prunes its samples, mean, deviation
 * and line fit over plain lists, and bounds-checked indexing. Too little data is reported as an
 * empty optional, except for coverage, which is 0. The last test compares the window search with a
 * simple loop over many sizes and spans.
 */
#include <gtest/gtest.h>

#include "Utilities/RollingSeries.h"
#include "Utilities/SafeIndex.h"
#include "Utilities/Statistics.h"

using namespace quillmere;

TEST(RollingSeries, MergesSamplesCloserThanSpacing) {
    // Maximum age 3600, spacing 5. Samples less than 5 after the last point are averaged into it
    // and it keeps its first time: (10 + 20 + 30) / 3 = 20 at time 0. The sample at 5 is no longer
    // closer than the spacing, so it starts a new point and the pending count returns to 1.
    RollingSeries series(3600, 5);
    series.append(10, 0);
    series.append(20, 2);
    series.append(30, 4);
    ASSERT_EQ(series.points().size(), 1u);
    EXPECT_EQ(series.points()[0], (TimedValue{0, 20}));
    EXPECT_EQ(series.pendingCount(), 3);
    series.append(40, 5);
    ASSERT_EQ(series.points().size(), 2u);
    EXPECT_EQ(series.points()[1], (TimedValue{5, 40}));
    EXPECT_EQ(series.pendingCount(), 1);
}

TEST(RollingSeries, ZeroSpacingKeepsEverySample) {
    RollingSeries series(3600, 0);
    series.append(1, 10);
    series.append(2, 10);
    EXPECT_EQ(series.points().size(), 2u);
}

TEST(RollingSeries, PrunesOlderThanMaxAgeKeepingTheCutoff) {
    RollingSeries series(60, 0);
    for (double t : {30.0, 39.0, 40.0, 70.0}) series.append(t, t);
    // The cutoff is 100 - 60 = 40: 30 and 39 go, and the point exactly at 40 stays.
    series.append(100, 100);
    ASSERT_EQ(series.points().size(), 3u);
    EXPECT_EQ(series.points().front().time, 40);
}

TEST(RollingSeries, WindowMeanCoverageLatest) {
    RollingSeries series(3600, 0);
    EXPECT_FALSE(series.latest());
    EXPECT_FALSE(series.mean(60, 100));
    EXPECT_EQ(series.coverage(60, 100), 0);
    for (double t = 0; t <= 100; t += 10) series.append(t, t);
    EXPECT_EQ(series.window(30, 100).size(), 4u); // 70, 80, 90, 100
    EXPECT_DOUBLE_EQ(*series.mean(30, 100), 85);
    EXPECT_DOUBLE_EQ(series.coverage(30, 100), 30);
    EXPECT_EQ(series.coverage(0, 100), 0) << "one point covers nothing";
    EXPECT_FALSE(series.mean(5, 200)) << "empty window";
    EXPECT_EQ(series.latest(), 100);
}

TEST(Statistics, MeanAndStdDev) {
    auto r = Statistics::meanAndStdDev({2, 4, 4, 4, 5, 5, 7, 9});
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->mean, 5);
    // The sum of squared deviations is 32, divided by n - 1 = 7, and the root of 4.571 is 2.138.
    // With one value the divisor would be 0, hence no result below.
    EXPECT_NEAR(r->sd, 2.138, 0.001);
    EXPECT_FALSE(Statistics::meanAndStdDev({3}));
    EXPECT_FALSE(Statistics::meanAndStdDev({}));
}

TEST(Statistics, LinearFit) {
    EXPECT_FALSE(Statistics::linearFit({{1, 1}, {2, 2}}));
    EXPECT_FALSE(Statistics::linearFit({{5, 1}, {5, 2}, {5, 3}})) << "all times equal";
    auto flat = Statistics::linearFit({{0, 4}, {1, 4}, {2, 4}});
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->slope, 0);
    EXPECT_EQ(flat->r2, 0);
    auto rising = Statistics::linearFit({{100, 1}, {101, 3}, {102, 5}, {103, 7}});
    ASSERT_TRUE(rising);
    EXPECT_DOUBLE_EQ(rising->slope, 2);
    // Times are taken relative to the first point; at time 0 the line would give 1 - 2 * 100 =
    // -199.
    EXPECT_DOUBLE_EQ(rising->intercept, 1) << "fitted value at the first point's time";
    EXPECT_DOUBLE_EQ(rising->r2, 1);
}

TEST(SafeIndex, InsideAndOutside) {
    std::vector<int> v{10, 20};
    EXPECT_EQ(at(v, 0), 10);
    EXPECT_EQ(at(v, 1), 20);
    EXPECT_FALSE(at(v, 2));
    EXPECT_FALSE(at(v, -1));
    EXPECT_FALSE(at(v, size_t{5}));
}

// The galloping window search must agree with a plain filter for every size and cut, including
// cuts that fall exactly on a point and windows that reach past either end.
TEST(RollingSeries, WindowSearchAgreesWithAPlainFilter) {
    for (int size = 0; size <= 70; ++size) {
        // An age limit this large keeps pruning out of the comparison.
        RollingSeries series(1e9, 0);
        for (int i = 0; i < size; ++i) series.append(i * 1.5 - 3, 10.0 * i);
        const double now = 10.0 * (size - 1);
        // Points are 10 apart, so multiples of 10 cut exactly on a point and the others between
        // two. A negative span puts the cutoff after the last point and gives an empty window; 1e6
        // reaches before the first.
        for (double span : {-5.0, 0.0, 5.0, 10.0, 15.0, 20.0, 95.0, 100.0, 333.0, 690.0, 700.0, 1e6}) {
            std::vector<TimedValue> expected;
            for (const auto& p : series.points())
                if (p.time >= now - span) expected.push_back(p);
            ASSERT_EQ(series.window(span, now), expected) << size << " " << span;
            const auto stats = series.windowStats(span, now);
            const double coverage = expected.empty() ? 0 : expected.back().time - expected.front().time;
            EXPECT_EQ(stats.coverage, coverage) << size << " " << span;
            EXPECT_EQ(stats.mean.has_value(), !expected.empty()) << size << " " << span;
        }
    }
}
