/*
 * Checks how present() turns a snapshot and the day's GPU figures into the page's View: formatted
 * figures, notes on what the driver lacks, ranked application rows, idle text and the empty state.
 * The first three tests fill the snapshot by hand, and the last one lets GPUCollector fill it from
 * fixture folders, which ties the collector's optional fields to the presenter's wording. Within a
 * test one snapshot is edited and presented again, so later expectations rest on the edits made
 * before them.
 */
#include <gtest/gtest.h>

#include "Collectors/GPUCollector.h"
#include "Features/GPU/GPUPresenter.h"
#include "support/Snapshots.h"

using namespace quillmere;
using namespace quillmere::GPUPresenter;

namespace {

const std::string kHardware = std::string(QUILLMERE_FIXTURES) + "/hardware";

// The share stays optional so that an app without a reading can be told from one with a tiny
// reading.
ApplicationSnapshot usingGPU(const std::string& key, std::optional<double> gpu) {
    auto a = test::appWith(key, 0);
    a.gpu = gpu;
    return a;
}

// Keeps the order of the rows, so one comparison checks the filter, the ranking and the cut
// together.
std::vector<std::string> keys(const View& view) {
    std::vector<std::string> out;
    for (const auto& a : view.apps) out.push_back(a.key);
    return out;
}

} // namespace

TEST(GPUPresenter, UtilizationFiguresWithWhatTheDriverLacks) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    // 512ull << 20 is 536,870,912 bytes and is expected as "512 MB", so the units are binary. The
    // renderer and tiler figures are left unset on purpose.
    s.gpu = {.name = "Radeon 780M", .utilization = 0.42, .memoryInUse = 512ull << 20, .perAppAvailable = true};
    auto view = present(s, {.gpuToday = DailyUsage::GPUStats{.avg = 0.12, .peak = 0.9}});
    EXPECT_EQ(view.subtitle, "Radeon 780M");
    EXPECT_EQ(view.utilization, (MetricParts::Figure{.value = "42%", .caption = "Device utilization"}));
    // A missing figure keeps its row and reads "Unavailable", so the positions stay fixed and the
    // checks below can index stats by number.
    EXPECT_EQ(view.stats, (std::vector<MetricParts::Stat>{{"Renderer", "Unavailable", {}},
                                                          {"Tiler", "Unavailable", {}},
                                                          {"Memory in use", "512 MB", {}},
                                                          {"Today avg / peak", "12% / 90%", {}}}));
    EXPECT_FALSE(view.utilizationNote);

    // Swaps which figures are missing: the renderer row gains a value and the memory row loses its
    // own.
    s.gpu.rendererUtilization = 0.3;
    s.gpu.memoryInUse.reset();
    view = present(s, {});
    EXPECT_EQ(view.stats[0].value, "30%");
    EXPECT_EQ(view.stats[2].value, "Unavailable");
    EXPECT_EQ(view.stats[3].value, "\u2014") << "no GPU row in today's history";
    EXPECT_EQ(chart().label(0.35), "35%");
}

TEST(GPUPresenter, WithoutCountersOnlyTheNotes) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.gpu = {.name = "Intel Iris Xe", .perAppAvailable = false};
    s.applications = {usingGPU("a", std::nullopt)};
    // The whole View is compared, so a field that is not named here must keep its default, and a
    // stray figure or chart would fail.
    const View expected{.subtitle = "Intel Iris Xe",
                        .utilizationNote = "This computer's GPU driver doesn't expose utilization counters.",
                        .perAppNote = "Per-app GPU time isn't exposed by this GPU driver."};
    // The day's stats are passed although the driver gives no utilization, to show that history
    // alone does not bring the figures back.
    EXPECT_EQ(present(s, {.gpuToday = DailyUsage::GPUStats{}}), expected) << "no figures, no chart, no idle text";

    // With per-app time available the note gives way to the idle text, because the only app has no
    // reading.
    s.gpu.perAppAvailable = true;
    const auto idle = present(s, {});
    EXPECT_FALSE(idle.perAppNote);
    EXPECT_EQ(idle.idleText, "No application is using the GPU right now.");
}

// The threshold is exclusive: 0.001 is dropped and 0.0011 stays.
TEST(GPUPresenter, ApplicationsAboveATenthOfAPercentAsAbsoluteShares) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.gpu.perAppAvailable = true;
    // The busiest app is listed last here and expected first, so keeping the input order would
    // fail.
    s.applications = {usingGPU("at", 0.001), usingGPU("above", 0.0011), usingGPU("none", std::nullopt), usingGPU("a", 0.35)};
    // n0 to n8 get 0.01 to 0.09. With "above" and "a" that makes eleven candidates, and "above",
    // the smallest at 0.0011, is the one the limit of ten cuts.
    for (int i = 0; i < 9; ++i) s.applications.push_back(usingGPU("n" + std::to_string(i), 0.01 * (i + 1)));
    const auto view = present(s, {});
    EXPECT_EQ(keys(view), (std::vector<std::string>{"a", "n8", "n7", "n6", "n5", "n4", "n3", "n2", "n1", "n0"}))
        << "eleven above the threshold, the ten busiest shown";
    EXPECT_EQ(view.apps[0], (MetricParts::AppRow{.key = "a", .name = "App a", .value = "35%", .fraction = 0.35, .hue = Hues::gpu}))
        << "drawn as 35 % of the GPU whatever the others use";
    EXPECT_FALSE(view.idleText);

    // Without the crowd "above" is shown, so it was the limit and not the threshold that removed
    // it before.
    s.applications = {usingGPU("at", 0.001), usingGPU("above", 0.0011)};
    EXPECT_EQ(keys(present(s, {})), std::vector<std::string>{"above"});
}

TEST(GPUPresenter, FedByTheCollectorOnTheFixtureMachines) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.gpu = GPUCollector::read(FsRoot{kHardware + "/desktop"});
    const auto desktop = present(s, {});
    EXPECT_EQ(desktop.utilization->value, "37%");
    EXPECT_EQ(desktop.stats[2].value, "2.00 GB");
    EXPECT_EQ(desktop.stats[0].value, "Unavailable") << "amdgpu has no renderer figure";
    EXPECT_FALSE(desktop.perAppNote);
    EXPECT_EQ(desktop.idleText, "No application is using the GPU right now.");

    s.gpu = GPUCollector::read(FsRoot{kHardware + "/laptop"});
    // No DRM card at all: the empty state alone, not a card's notes about a driver there isn't.
    EXPECT_EQ(present(s, {}), (View{.absent = MetricParts::Absence{"No graphics card", "rectangle.3.group",
                                                                   "No graphics card was found on this computer, so "
                                                                   "there is no GPU activity to show."}}))
        << "the laptop fixture has no DRM card";

    // Intel's driver tells no busy figure but does publish per-client time.
    s.gpu = GPUCollector::read(FsRoot{kHardware + "/intel-laptop"});
    // The two notes are independent: the utilization note is present while the per-app note is
    // absent and the idle text stands in its place.
    const auto intel = present(s, {});
    EXPECT_EQ(intel.subtitle, "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]");
    EXPECT_FALSE(intel.absent);
    EXPECT_EQ(intel.utilizationNote, "This computer's GPU driver doesn't expose utilization counters.");
    EXPECT_FALSE(intel.perAppNote);
    EXPECT_EQ(intel.idleText, "No application is using the GPU right now.");
}
