/*
 * Checks how disk rates, totals, volumes and applications become the text and bars of the disk
 * page. present() takes the snapshot and today's figures from the history. Amounts since boot and
 * today use binary units, while rates and volume sizes use decimal ones. Volumes keep the order of
 * the snapshot, whereas applications are ranked by traffic and cut at eight.
 */
#include <gtest/gtest.h>

#include "Features/Disk/DiskPresenter.h"
#include "support/SettingsGuard.h"
#include "support/Snapshots.h"

using namespace quillmere;
using namespace quillmere::DiskPresenter;

namespace {

// CPU use is 0, so only the two rates can decide the ranking.
ApplicationSnapshot doingIO(const std::string& key, double read, double write) {
    auto a = test::appWith(key, 0);
    a.diskReadRate = read;
    a.diskWriteRate = write;
    return a;
}

} // namespace

TEST(DiskPresenter, RatesStayInBytesWhenBitsAreChosen) {
    // Created before the rate unit is changed, because that setting is shared and would otherwise
    // reach the tests that follow.
    test::SettingsGuard guard;
    Formatters::rateUnit = RateUnit::bits;
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    // The totals are divided by 1024: 5 << 30 bytes read 5.00 GB, and 1536 bytes are 1.5 KB, shown
    // as 2 KB. The rates are divided by 1000, so 1,500,000 bytes read 1.5 MB/s.
    s.disk = {.readBytesPerSec = 1'500'000, .writeBytesPerSec = 820, .totalRead = 5ull << 30, .totalWritten = 1536};
    s.applications = {doingIO("a", 2000, 150'000)};
    const auto view = present(s, {.today = {.diskRead = 3e6, .diskWrite = 0}});
    EXPECT_EQ(view.read, (MetricParts::Figure{"1.5 MB/s", "Read", Hues::disk}));
    EXPECT_EQ(view.write, (MetricParts::Figure{"820 B/s", "Write", Hues::diskWrite}));
    EXPECT_EQ(view.totals, (std::vector<MetricParts::Stat>{{"Read since boot", "5.00 GB", {}},
                                                           {"Written since boot", "2 KB", {}},
                                                           {"Read today", "2.86 MB", {}},
                                                           {"Written today", "0 B", {}}}))
        << "before the history answers, today reads 0";
    EXPECT_EQ(view.apps.at(0).value, "R 2.0 KB/s W 150 KB/s");
    EXPECT_EQ(chart().label(25'000), "25.0 KB/s");
}

TEST(DiskPresenter, VolumesInOrderWithDfUseAndColour) {
    struct Case {
        std::string name;
        VolumeInfo volume;
        double fraction;
        Hue hue;
    };
    // Without a usedSpace, use is the total less what is available: 1000 - 100 gives 0.9. The
    // colour changes only above 0.9, not at it. More available than the total gives 0 instead of a
    // negative fraction, and a total of 0 gives 0 instead of a division by zero.
    const std::vector<Case> cases = {
        {"90 % full", {.mountPoint = "/a", .total = 1000, .available = 100}, 0.9, Hues::disk},
        {"90.1 % full", {.mountPoint = "/b", .total = 1000, .available = 99}, 0.901, Hues::high},
        {"more available than total", {.mountPoint = "/c", .total = 1000, .available = 1500}, 0, Hues::disk},
        {"a total of 0", {.mountPoint = "/d", .total = 0, .available = 0}, 0, Hues::disk},
        // df: root's reserved blocks are neither used nor available, so 450 of 950 is in use.
        {"reserved blocks", {.mountPoint = "/e", .total = 1000, .available = 500, .usedSpace = 450}, 450.0 / 950, Hues::disk},
    };
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    for (const auto& c : cases) s.disk.volumes.push_back(c.volume);
    const auto view = present(s, {});
    ASSERT_EQ(view.volumes.size(), cases.size()) << "no volume is filtered out";
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(view.volumes[i].mountPoint, cases[i].volume.mountPoint);
        // The fractions come from divisions, so they are compared with a small tolerance.
        EXPECT_NEAR(view.volumes[i].fraction, cases[i].fraction, 1e-12) << cases[i].name;
        EXPECT_EQ(view.volumes[i].hue, cases[i].hue) << cases[i].name;
    }

    // The used part is (500 - 123.45) / 500 = 0.7531, and the sizes are written in decimal GB.
    s.disk.volumes = {{.name = "Startup Disk", .mountPoint = "/", .fileSystem = "ext4", .total = 500'000'000'000,
                       .available = 123'450'000'000, .isRoot = true}};
    EXPECT_EQ(present(s, {}).volumes.at(0), (Volume{.mountPoint = "/", .name = "Startup Disk", .fileSystem = "ext4",
                                                   .space = "123.45 GB free of 500 GB", .fraction = 0.7531,
                                                   .hue = Hues::disk}));
}

TEST(DiskPresenter, WritersRankedByReadsPlusWrites) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    // "both" leads with 3000 + 3000 = 6000. "reader" and "writer" tie at 4000 and keep the
    // snapshot's order, and both bars are measured against the 6000.
    s.applications = {doingIO("reader", 4000, 0), doingIO("writer", 0, 4000), doingIO("both", 3000, 3000), doingIO("idle", 0, 0)};
    // These read at 0 to 50, making ten applications in all. The cut ends with n1 at 10, so the
    // two without traffic, "idle" and n0, are left out.
    for (int i = 0; i < 6; ++i) s.applications.push_back(doingIO("n" + std::to_string(i), 10.0 * i, 0));
    auto view = present(s, {});
    ASSERT_EQ(view.apps.size(), 8u);
    std::vector<std::string> keys;
    for (const auto& a : view.apps) keys.push_back(a.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"both", "reader", "writer", "n5", "n4", "n3", "n2", "n1"}));
    EXPECT_DOUBLE_EQ(view.apps[1].fraction, 4000.0 / 6000);
    EXPECT_DOUBLE_EQ(view.apps[2].fraction, 4000.0 / 6000) << "a reader and a writer rank alike";

    // Applications without traffic are dropped only by the cut at eight, so with two in all both
    // stay listed.
    s.applications = {doingIO("a", 0, 0), doingIO("b", 0, 0)};
    view = present(s, {});
    ASSERT_EQ(view.apps.size(), 2u);
    EXPECT_EQ(view.apps[0].fraction, 0) << "no traffic at all: scale 1, empty bars";
}
