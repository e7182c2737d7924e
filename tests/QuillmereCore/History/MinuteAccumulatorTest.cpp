/*
 * Checks how a stream of snapshots is folded into one-minute rows: which minute a sample falls in,
 * when that minute closes, how means, maxima and totals are formed, and which applications are
 * kept. A snapshot from a later minute that has its processor and memory readings makes add()
 * return the minute before it, system row and application rows together, provided that minute
 * counted a sample. Some tests call add() directly to inspect the open bucket between calls; the
 * others go through fold(), which forces the last minute shut. Each scenario starts a fresh
 * accumulator, because the open bucket, its sums and the application names carry over between
 * calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "History/MinuteAccumulator.h"
#include "SnapshotFactory.h"

using namespace quillmere;
using namespace quillmere::test;

namespace {

// Must lie on a whole minute: the tests add second offsets to it and compare the result with
// bucket starts.
constexpr Date kNoon = kMay1 + 12 * 3600;

// Feeds the snapshots, then one in the next hour to close whatever is open; returns every closed bucket.
std::vector<MinuteAccumulator::Closed> fold(MinuteAccumulator& acc, const std::vector<SystemSnapshot>& snapshots) {
    std::vector<MinuteAccumulator::Closed> closed;
    for (const auto& s : snapshots)
        if (auto c = acc.add(s)) closed.push_back(*c);
    // The list must not be empty, since back() supplies the closing time. The interval of 0 keeps
    // this extra snapshot from counting, so it opens an empty minute and leaves no samples behind.
    if (auto c = acc.add(snapshotAt(snapshots.back().timestamp + 3600, 0))) closed.push_back(*c);
    return closed;
}

} // namespace

TEST(MinuteAccumulator, BucketsByWholeMinuteAndClosesOnTheNextMinute) {
    MinuteAccumulator acc;
    // The fraction checks that a bucket is the start of the minute as a whole number: 56.7 s past
    // 12:34 still gives 12:34:00.
    const Date t = kNoon + 34 * 60 + 56.7; // 12:34:56.7
    EXPECT_FALSE(acc.add(snapshotAt(t, 2)));
    EXPECT_EQ(acc.bucket, int64_t(kNoon) + 34 * 60);

    // 12:34:59 stays in the bucket; 12:35:00 closes it and is the next bucket's first sample.
    EXPECT_FALSE(acc.add(snapshotAt(kNoon + 34 * 60 + 59, 2)));
    auto closed = acc.add(snapshotAt(kNoon + 35 * 60, 2));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->system.bucket, int64_t(kNoon) + 34 * 60);
    EXPECT_EQ(closed->system.res, 60);
    EXPECT_EQ(closed->system.samples, 2);
    EXPECT_EQ(acc.bucket, int64_t(kNoon) + 35 * 60);
    EXPECT_EQ(acc.sys.samples, 1);
}

TEST(MinuteAccumulator, SnapshotWithoutIntervalMovesTheBucketButAddsNothing) {
    MinuteAccumulator acc;
    // The application goes uncounted along with its snapshot, so an interval of 0 leaves no trace
    // but the bucket.
    EXPECT_FALSE(acc.add(snapshotAt(kNoon + 10, 0, {appWith("a", 1)})));
    EXPECT_EQ(acc.bucket, int64_t(kNoon));
    EXPECT_TRUE(acc.apps.empty());
    // The minute with no counted snapshot closes without a row.
    EXPECT_FALSE(acc.add(snapshotAt(kNoon + 70, NAN)));
    EXPECT_EQ(acc.bucket, int64_t(kNoon) + 60);
}

TEST(MinuteAccumulator, MeansMaximaAndCappedByteTotals) {
    std::vector<SystemSnapshot> snapshots;
    for (int i = 0; i < 20; ++i) {
        SystemSnapshot s = snapshotAt(kNoon + i * 2, i == 0 ? 150 : 2); // the first interval counts 60 s
        // Cycles through 0, 0.1, 0.2 and 0.3 five times, which gives the mean of 0.15 and the
        // maximum of 0.3 expected below.
        s.cpu->usage = 0.1 * (i % 4);
        s.memory->used = 1000 + i;
        s.memory->availablePercent = i == 3 ? -20 : 40; // 100 − (−20) clamps to 100
        s.memory->pressure = i == 5 ? MemoryPressure::critical : MemoryPressure::normal;
        s.disk.readBytesPerSec = 10;
        s.network.outRate = 1;
        if (i < 3) s.battery = {.isPresent = true, .percent = 50 + i};
        s.thermal.systemPowerW = 4;
        // Has to follow the battery assignment above, which replaces the whole struct and would
        // wipe this figure.
        if (i == 0) s.battery.systemPowerW = 10; // the battery's figure wins over the thermal one
        if (i == 7) {
            s.thermal.cpuTemperature = 50;
            s.thermal.cpuHottest = 70;
        }
        if (i == 8) s.thermal.cpuTemperature = 60; // no hottest core: the mean is its own peak
        if (i == 9) s.thermal.fans = {{.id = 0, .rpm = 1000}, {.id = 1, .rpm = 2000}};
        snapshots.push_back(s);
    }
    snapshots[0].applications = {{.key = "a", .name = "A", .cpu = 0.5, .memory = 100, .powerW = 2}};
    MinuteAccumulator acc;
    const auto closed = fold(acc, snapshots);
    ASSERT_EQ(closed.size(), 1u);
    const SystemRow& row = closed[0].system;
    EXPECT_EQ(row.samples, 20);
    EXPECT_NEAR(row.cpu, 0.15, 1e-12);
    EXPECT_NEAR(row.cpuMax, 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(row.memUsed, 1009.5);
    EXPECT_DOUBLE_EQ(row.memUsedMax, 1019);
    // Pressure is 100 minus the available percentage: 19 samples at 60 and the clamped one at 100
    // average 62.
    EXPECT_DOUBLE_EQ(row.pressure, (19 * 60 + 100) / 20.0);
    EXPECT_EQ(row.pressureLevelMax, 4.0);
    // Rates become totals by multiplying with each sample's interval. The first counts 60 s
    // instead of 150 and the other 19 count 2 s each, so 98 s at 10 bytes/s make 980 bytes.
    EXPECT_DOUBLE_EQ(row.diskRead, 10 * (60 + 19 * 2));
    EXPECT_DOUBLE_EQ(row.netOut, 60 + 19 * 2);
    EXPECT_EQ(row.batteryPct, 51.0) << "averaged over the 3 samples with a battery";
    // One sample at 10 W and 19 at 4 W: 86 / 20 = 4.3 W.
    EXPECT_EQ(row.powerW, (10 + 19 * 4) / 20.0);
    // Averaged over the two samples that had a reading, 50 and 60; the 18 without one don't pull
    // it down.
    EXPECT_EQ(row.cpuTemp, 55.0);
    EXPECT_EQ(row.cpuTempMax, 70.0);
    EXPECT_EQ(row.fanRPM, 1500.0);
    // A sensor that never reported stays empty instead of becoming 0, which would read as a
    // measurement.
    EXPECT_EQ(row.gpu, std::nullopt);
    EXPECT_EQ(row.gpuTemp, std::nullopt);

    // Present in 1 of 20 samples: its mean is over that sample, its totals over that capped interval.
    ASSERT_EQ(closed[0].apps.size(), 1u);
    const AppRow& app = closed[0].apps[0];
    EXPECT_EQ(app.samples, 1);
    EXPECT_EQ(app.cpu, 0.5);
    // 2 W over the capped 60 s; the uncapped 150 s would give 300 J.
    EXPECT_EQ(app.energyJ, 120.0);
}

TEST(MinuteAccumulator, IdleApplicationRuleAtItsBoundaries) {
    // Exceeding a single limit keeps the application, and a value exactly at its limit does not.
    // Reads have no limit of their own, and several small values don't add up to one large one.
    struct Case { const char* what; ApplicationSnapshot app; bool kept; };
    const uint64_t mib20 = 20'971'520;
    const std::vector<Case> cases = {
        {"cpu at the line", {.key = "k", .cpu = 0.001}, false},
        {"cpu above", {.key = "k", .cpu = 0.0011}, true},
        {"memory at the line", {.key = "k", .memory = mib20}, false},
        {"memory above", {.key = "k", .memory = mib20 + 1}, true},
        {"any write", {.key = "k", .diskWriteRate = 0.001}, true},
        {"reads alone", {.key = "k", .diskReadRate = 1e6}, false},
        {"1,024 network bytes", {.key = "k", .netInRate = 1000, .netOutRate = 24}, false},
        {"1,025 network bytes", {.key = "k", .netInRate = 1000, .netOutRate = 25}, true},
        {"0.05 J", {.key = "k", .powerW = 0.05}, false},
        {"more than 0.05 J", {.key = "k", .powerW = 0.0501}, true},
        {"all small", {.key = "k", .cpu = 0.0005, .memory = 10 * 1'048'576, .netInRate = 500, .powerW = 0.01}, false},
    };
    for (const auto& c : cases) {
        MinuteAccumulator acc;
        // With an interval of 1 s each rate equals its total, so the per-second figures above can
        // be read directly as bytes and joules.
        const auto closed = fold(acc, {snapshotAt(kNoon, 1, {c.app})});
        // The minute itself still closes with a system row when its one application is dropped.
        ASSERT_EQ(closed.size(), 1u) << c.what;
        EXPECT_EQ(closed[0].apps.size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(MinuteAccumulator, KeepsTheSixtyBestScoresAndTheFirstName) {
    std::vector<ApplicationSnapshot> apps;
    for (int i = 0; i < 80; ++i) apps.push_back(appWith(fmt::format("app{:02}", i), 0.01 * i, 1'000'000'000));
    // Memory counts a gigabyte as a quarter of a core: 0.5 GB beats 0.1 more CPU.
    apps[0].memory = 1'500'000'000;
    auto renamed = apps;
    renamed[1].name = "Renamed";
    MinuteAccumulator acc;
    const auto closed = fold(acc, {snapshotAt(kNoon, 2, apps), snapshotAt(kNoon + 2, 2, renamed)});
    ASSERT_EQ(closed.size(), 1u);
    const auto& kept = closed[0].apps;
    ASSERT_EQ(kept.size(), 60u);
    EXPECT_EQ(kept.front().appKey, "app79");
    // At that weight app20 scores 0.20 + 0.25 = 0.45. app00, with no CPU, reaches 0.375 from its
    // 1.5 GB: ahead of app12 at 0.37, yet still below the cut.
    EXPECT_EQ(kept.back().appKey, "app20");
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const AppRow& r) { return r.appKey == "app00"; }), 0);
    // Names outlive the closed minute, and app01 has one although it missed the sixty rows.
    EXPECT_EQ(acc.appNames.at("app01").name, "App app01");
}

TEST(MinuteAccumulator, ClockSteppingBackNeverReopensAClosedMinute) {
    MinuteAccumulator acc;
    acc.add(snapshotAt(kNoon + 5, 2));
    ASSERT_TRUE(acc.add(snapshotAt(kNoon + 65, 2)));     // closes 12:00, opens 12:01
    EXPECT_FALSE(acc.add(snapshotAt(kNoon + 10, 2)));    // back in 12:00: ignored
    EXPECT_EQ(acc.bucket, int64_t(kNoon) + 60);
    EXPECT_EQ(acc.sys.samples, 1);
    acc.add(snapshotAt(kNoon + 70, 2));
    EXPECT_EQ(acc.sys.samples, 2) << "the open minute keeps counting";
    // A minute closed directly is not reopened either.
    ASSERT_TRUE(acc.finish());
    // 12:01:20 belongs to the minute finish() just closed. No bucket is open to compare with by
    // now, so the accumulator has to remember the last closed minute separately.
    EXPECT_FALSE(acc.add(snapshotAt(kNoon + 80, 2)));
    EXPECT_FALSE(acc.bucket);
}

// At "ulimit -n 8" every reading fails; such samples must not become minutes of an idle machine.
TEST(MinuteAccumulator, SamplesWithoutProcessorOrMemoryAreLeftOut) {
    MinuteAccumulator acc;
    auto reading = [](Date t, double cpu) {
        auto s = snapshotAt(t, 2, {appWith("a", 0.5)});
        s.cpu->usage = cpu;
        return s;
    };
    EXPECT_FALSE(acc.add(reading(kNoon, 0.8)));
    EXPECT_FALSE(acc.add(reading(kNoon + 2, 0.6)));
    auto noProcessor = reading(kNoon + 4, 0);
    noProcessor.cpu.reset();
    EXPECT_FALSE(acc.add(noProcessor));
    auto noMemory = reading(kNoon + 6, 0);
    noMemory.memory.reset();
    EXPECT_FALSE(acc.add(noMemory));
    // A failed sample in the next minute does not close this one either.
    auto none = reading(kNoon + 62, 0);
    none.cpu.reset();
    none.memory.reset();
    EXPECT_FALSE(acc.add(none));
    EXPECT_EQ(acc.bucket, int64_t(kNoon));

    const auto closed = acc.add(reading(kNoon + 64, 0.1));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->system.samples, 2);
    // The mean of 0.8 and 0.6. Counting the two failed samples as zeros would halve it to 0.35.
    EXPECT_DOUBLE_EQ(closed->system.cpu, 0.7);
    ASSERT_EQ(closed->apps.size(), 1u);
    // The failed snapshots listed the application too, so they are skipped whole, not just for the
    // missing reading.
    EXPECT_EQ(closed->apps[0].samples, 2);
}
