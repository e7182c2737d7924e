/*
 * Checks which applications MetricParts::top keeps, in what order, and which scale it returns with
 * them. The tests give it a list and a function that reads the ranked value, then compare the keys
 * in order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Features/Shared/MetricParts.h"
#include "support/Snapshots.h"

using namespace quillmere;

namespace {

std::vector<std::string> keys(const MetricParts::Ranking& r) {
    std::vector<std::string> out;
    for (const auto* a : r.apps) out.push_back(a->key);
    return out;
}

// Returns an optional because a reader may have no value for an application, as the lambda in the
// last test shows.
std::optional<double> byCPU(const ApplicationSnapshot& a) { return a.cpu; }

} // namespace

TEST(MetricParts, TopIsStableAmongManyEqualsAndCutsBeforeScaling) {
    std::vector<ApplicationSnapshot> apps;
    // The one larger value sits in the middle of 299 equal ones. So long a run of ties would
    // expose a sort that does not keep input order.
    for (int i = 0; i < 300; ++i) apps.push_back(test::appWith(std::to_string(i), i == 150 ? 0.8 : 0.2));
    const auto r = MetricParts::top(apps, byCPU, 4, 0.01);
    EXPECT_EQ(keys(r), (std::vector<std::string>{"150", "0", "1", "2"}));
    // The scale is the largest value, 0.8, since it lies above the floor of 0.01.
    EXPECT_EQ(r.scale, 0.8);
}

TEST(MetricParts, TopLeavesOutAbsentNotANumberAndWhatIsNotAboveTheThreshold) {
    std::vector<ApplicationSnapshot> apps = {test::appWith("nan", std::nan("")), test::appWith("low", 0.001),
                                             test::appWith("ok", 0.002), test::appWith("inf", INFINITY)};
    // The limit of 10 cuts nothing here, so only the filter is at work. The threshold is
    // exclusive: 0.001 is dropped and 0.002 stays, while NaN and infinity never rank.
    EXPECT_EQ(keys(MetricParts::top(apps, byCPU, 10, 1, 0.001)), std::vector<std::string>{"ok"});
    const auto none = MetricParts::top(apps, [](const ApplicationSnapshot&) { return std::optional<double>(); }, 10, 0.01);
    EXPECT_TRUE(none.apps.empty());
    EXPECT_EQ(none.scale, 0.01) << "the floor when nothing is listed";
}
