/*
 * Checks how a system snapshot becomes the memory view: headline figures, pressure badge, swap,
 * composition bar, legend and the list of applications. The tests start from one machine with
 * known figures, change what matters to them and call present again. The snapshot is passed in
 * whole and the view is compared as finished text, so rounding and units are part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include "Features/Memory/MemoryPresenter.h"
#include "support/Snapshots.h"

using namespace quillmere;
using namespace quillmere::MemoryPresenter;
using Status = HealthCategory::Status;

namespace {

constexpr uint64_t kGiB = 1ull << 30;

SystemSnapshot machine() {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    MemorySnapshot& m = *s.memory;
    m.total = 16 * kGiB;
    m.used = 9 * kGiB;
    m.app = 6 * kGiB;
    m.wired = 2 * kGiB;
    m.compressed = kGiB / 2;
    m.cached = 4 * kGiB;
    m.free = 3 * kGiB;
    m.swapTotal = 2 * kGiB;
    m.swapUsed = 300ull << 20;
    m.swapInRate = 0.4;
    m.swapOutRate = 12.6;
    m.pressure = MemoryPressure::warning;
    m.availablePercent = 28;
    return s;
}

} // namespace

TEST(MemoryPresenter, FiguresCompositionAndLegend) {
    const auto view = present(machine());
    EXPECT_EQ(view.subtitle, "16.0 GB of memory");
    // The percentage is what is not available, 100 - 28 = 72, whereas the word comes from the
    // pressure level.
    EXPECT_EQ(view.badge, (Badge{"Elevated \u00B7 72%", Status::elevated}));
    // 9 of 16 is 56.25 %, shown as 56%.
    EXPECT_EQ(view.used, (MetricParts::Figure{.value = "9.00 GB", .caption = "used of 16.0 GB (56%)"}));
    EXPECT_EQ(view.swap, (std::vector<MetricParts::Stat>{
                             {"Swap used", "300 MB", {}}, {"Swap total", "2.00 GB", {}}, {"Swap-ins / outs", "0 / 13 pages/s", {}}}));
    // The segments hold plain byte counts, to be set against view.total, and here add up to 12.5
    // of 16 GiB. Their labels are shorter than the legend's, "App" against "App memory", so the
    // two lists are checked separately.
    EXPECT_EQ(view.composition, (std::vector<Segment>{{"App", 6.0 * kGiB, Hues::memory, 1},
                                                      {"Wired", 2.0 * kGiB, Hues::elevated, 1},
                                                      {"Compressed", 0.5 * kGiB, Hues::high, 1},
                                                      {"Cached", 4.0 * kGiB, Hues::good, 0.6}}))
        << "free memory is the bar's rest, not a segment";
    EXPECT_EQ(view.total, 16.0 * kGiB);
    EXPECT_EQ(view.legend, (std::vector<MetricParts::Stat>{{"App memory", "6.00 GB", Hues::memory},
                                                           {"Wired", "2.00 GB", Hues::elevated},
                                                           {"Compressed", "512 MB", Hues::high},
                                                           {"Cached files", "4.00 GB", Hues::good},
                                                           {"Free", "3.00 GB", {}}}));
}

TEST(MemoryPresenter, EdgesOfTotalAndPressure) {
    struct Case {
        std::string name;
        uint64_t total;
        int64_t availablePercent;
        std::string caption;
        std::string badge;
    };
    // A total of 0 must give 0% instead of a division by zero. Availability outside 0 to 100 is
    // clamped: 130 would give -30% and shows 0%, -5 would give 105% and shows 100%. The word stays
    // "Elevated" throughout, because it does not depend on the percentage.
    const std::vector<Case> cases = {
        {"a total of 0", 0, 28, "used of 0 B (0%)", "Elevated \u00B7 72%"},
        {"available above 100", 16 * kGiB, 130, "used of 16.0 GB (56%)", "Elevated \u00B7 0%"},
        {"available below 0", 16 * kGiB, -5, "used of 16.0 GB (56%)", "Elevated \u00B7 100%"},
    };
    for (const auto& c : cases) {
        SystemSnapshot s = machine();
        s.memory->total = c.total;
        s.memory->availablePercent = c.availablePercent;
        const auto view = present(s);
        EXPECT_EQ(view.used.caption, c.caption) << c.name;
        ASSERT_TRUE(view.badge) << c.name;
        EXPECT_EQ(view.badge->label, c.badge) << c.name;
    }
    EXPECT_EQ(present(machine()).total, 16.0 * kGiB);
}

TEST(MemoryPresenter, FailedReadIsUnavailable) {
    SystemSnapshot s = machine();
    // An empty reading stands for a failed one. Texts that would need a figure disappear, while
    // the swap and legend entries say "Unavailable" rather than zero.
    s.memory.reset();
    const auto view = present(s);
    EXPECT_FALSE(view.subtitle);
    EXPECT_FALSE(view.badge);
    EXPECT_EQ(view.used.value, "Unavailable");
    EXPECT_TRUE(view.composition.empty());
    for (const auto& stat : view.swap) EXPECT_EQ(stat.value, "Unavailable") << stat.label;
    for (const auto& stat : view.legend) EXPECT_EQ(stat.value, "Unavailable") << stat.label;
}

TEST(MemoryPresenter, ApplicationsLargestFirstCutToTwelve) {
    SystemSnapshot s = machine();
    // App number i uses 100 - i MB, so the list starts out largest first and m3 holds 97 MB.
    for (int i = 0; i < 14; ++i) s.applications.push_back(test::appWith("m" + std::to_string(i), 0, (100 - i) * (1ull << 20)));
    // The equal app is put in front of m3, so it must stay in front. A sort that does not preserve
    // the order of equals could swap the two between refreshes.
    s.applications.insert(s.applications.begin() + 3, test::appWith("same", 0, 97ull << 20)); // ties with m3
    s.applications[0].pids = {1, 2};
    auto view = present(s);
    ASSERT_EQ(view.apps.size(), 12u);
    EXPECT_EQ(view.apps[0], (MetricParts::AppRow{.key = "m0", .name = "App m0", .value = "100 MB", .detail = "2 proc", .fraction = 1,
                                                 .hue = Hues::memory}));
    EXPECT_EQ(view.apps[3].key, "same") << "equal memory keeps the snapshot's order";
    EXPECT_EQ(view.apps[4].key, "m3");
    // Bars are relative to the largest app: 97 of 100 MB is 0.97.
    EXPECT_DOUBLE_EQ(view.apps[3].fraction, 0.97);

    s.applications = {test::appWith("empty", 0, 0)};
    view = present(s);
    ASSERT_EQ(view.apps.size(), 1u);
    // With that floor the division is 0 / 1; without it, it would be 0 / 0, which is not a number.
    EXPECT_EQ(view.apps[0].fraction, 0) << "scale at least 1 byte";
    s.applications.clear();
    EXPECT_TRUE(present(s).apps.empty());
}

TEST(MemoryPresenter, PressureChartTruncates) {
    // Cutting instead of rounding means 100% appears only once the value really reaches 100; 99.9
    // would read 99%.
    EXPECT_EQ(chart().label(57.9), "57%");
    EXPECT_EQ(chart().label(100), "100%");
}
