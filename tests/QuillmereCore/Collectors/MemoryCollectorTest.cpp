/*
 * Checks how memory counters become the snapshot of app, wired, compressed, cached and free
 * memory, swap rates and pressure. The arithmetic is tested through MemoryCollector::compute with
 * made-up page counts; the pressure level, the available percentage and the PSI text have cases of
 * their own. The fixture case then runs the whole way from /proc and sysfs files to the snapshot,
 * and the last case checks on the running machine what must hold whatever its load.
 */
#include <gtest/gtest.h>

#include "Collectors/MemoryCollector.h"
#include "Platform/HostInfo.h"
#include "Platform/Linux/MemoryStatus.h"
#include "Platform/Linux/PressureStall.h"

using namespace quillmere;

namespace {

constexpr uint64_t KiB = 1024;
constexpr uint64_t P = 4096;

// Five numbers of one type: the order here is internal, purgeable, external, wired, compressor,
// which is not the order of the fields in VMCounters.
VMCounters counters(uint64_t internal, uint64_t purgeable, uint64_t external, uint64_t wired, uint64_t compressor) {
    return VMCounters{.wired = wired,
                      .purgeable = purgeable,
                      .compressor = compressor,
                      .internalPages = internal,
                      .externalPages = external};
}

// Leaves out what the breakdown doesn't depend on: no previous counters, no interval, no swap, a
// normal pressure level.
MemorySnapshot breakdown(const VMCounters& c, uint64_t total) {
    return MemoryCollector::compute(c, std::nullopt, 0, P, total, {}, 1, 100);
}

} // namespace

TEST(MemoryCollector, Breakdown) {
    // In pages: app is 100 - 10 = 90, cached 50 + 10 = 60, used 90 + 20 + 5 = 115, and free the
    // remaining 825 of 1000.
    auto m = breakdown(counters(100, 10, 50, 20, 5), 1000 * P);
    EXPECT_EQ(m.app, 90 * P) << "purgeable pages are not app memory";
    EXPECT_EQ(m.cached, 60 * P) << "they are cached";
    EXPECT_EQ(m.wired, 20 * P);
    EXPECT_EQ(m.compressed, 5 * P);
    EXPECT_EQ(m.used, 115 * P);
    EXPECT_EQ(m.free, (1000 - 115 - 60) * P);
    EXPECT_EQ(m.total, 1000 * P);

    // The subtractions are unsigned, so they have to stop at 0: 10 - 40 would otherwise wrap
    // around to a huge amount, as would 1000 - 900 - 400 for the free memory below.
    EXPECT_EQ(breakdown(counters(10, 40, 0, 0, 0), 1000 * P).app, 0u) << "purgeable beyond internal";
    EXPECT_EQ(breakdown(counters(10, 40, 0, 0, 0), 1000 * P).cached, 40 * P);
    EXPECT_EQ(breakdown(counters(600, 0, 400, 0, 0), 1000 * P).free, 0u) << "used + cached reaching the total";
    EXPECT_EQ(breakdown(counters(900, 0, 400, 0, 0), 1000 * P).free, 0u) << "and exceeding it";
}

TEST(MemoryCollector, SwapRates) {
    VMCounters previous{.swapins = 100, .swapouts = 70};
    VMCounters current{.swapins = 110, .swapouts = 100};
    // Over 2 s, 30 more swapouts give 15 a second and 10 more swapins give 5.
    auto m = MemoryCollector::compute(current, previous, 2, P, 0, {.total = 8, .used = 3}, 1, 100);
    EXPECT_DOUBLE_EQ(m.swapOutRate, 15) << "swaps per second, not bytes";
    EXPECT_DOUBLE_EQ(m.swapInRate, 5);
    EXPECT_EQ(m.swapTotal, 8u);
    EXPECT_EQ(m.swapUsed, 3u);

    // A first sample without previous counters and an interval of 0 both leave nothing to divide,
    // so the rates are 0.
    for (auto [prev, interval] : {std::pair{std::optional<VMCounters>{}, 2.0}, std::pair{std::optional(previous), 0.0}}) {
        auto none = MemoryCollector::compute(current, prev, interval, P, 0, {}, 1, 100);
        EXPECT_EQ(none.swapInRate, 0);
        EXPECT_EQ(none.swapOutRate, 0);
        EXPECT_EQ(none.swapIns, 110u) << "cumulative counts stay";
        EXPECT_EQ(none.swapOuts, 100u);
    }
    // The two counters are judged separately: swapins fell from 100 to 5 and give 0, while
    // swapouts still give (200 - 70) / 2 = 65.
    VMCounters reset{.swapins = 5, .swapouts = 200};
    auto r = MemoryCollector::compute(reset, previous, 2, P, 0, {}, 1, 100);
    EXPECT_EQ(r.swapInRate, 0) << "a counter that went down";
    EXPECT_DOUBLE_EQ(r.swapOutRate, 65);
}

TEST(MemoryCollector, PressureFromLevel) {
    // Levels between or outside the known ones are mapped too: 3 counts as a warning, 5 as
    // critical, 0 and below as normal.
    struct Case { int64_t level; MemoryPressure expected; };
    for (auto c : std::vector<Case>{{-1, MemoryPressure::normal}, {0, MemoryPressure::normal},
                                    {1, MemoryPressure::normal}, {2, MemoryPressure::warning},
                                    {3, MemoryPressure::warning}, {4, MemoryPressure::critical},
                                    {5, MemoryPressure::critical}}) {
        auto m = MemoryCollector::compute({}, std::nullopt, 0, P, 0, {}, c.level, 37);
        EXPECT_EQ(m.pressure, c.expected) << c.level;
        EXPECT_EQ(m.availablePercent, 37) << "does not enter the pressure";
    }
}

TEST(MemoryStatus, PressureLevelFromStallsAndAvailableMemory) {
    using A = PressureStall::Averages;
    // The first figure is the "some" average and the second the "full" one. Stalls and scarce
    // memory can raise the level independently: a "some" of 10 gives 2 with half the memory
    // available, and 14 percent available gives 2 without stalls. Where the kernel offers no PSI,
    // the available memory decides alone.
    struct Case { std::optional<A> psi; int64_t available; int64_t expected; };
    for (const auto& c : std::vector<Case>{{A{0, 0}, 50, 1},
                                           {A{9.99, 9.99}, 50, 1},
                                           {A{10, 0}, 50, 2},
                                           {A{40, 10}, 50, 4},
                                           {A{0, 0}, 14, 2},
                                           {A{0, 0}, 4, 4},
                                           {std::nullopt, 50, 1},
                                           {std::nullopt, 14, 2},
                                           {std::nullopt, 4, 4}})
        EXPECT_EQ(MemoryStatus::pressureLevel(c.psi, c.available), c.expected)
            << (c.psi ? c.psi->someAvg10 : -1) << " " << c.available;

    // 1000 of 3000 kB is 33.3 percent, cut to 33. An unknown share or a total of 0 counts as 100,
    // so that missing data raises no alarm.
    EXPECT_EQ(MemoryStatus::availablePercent(MemInfo::parse("MemTotal: 3000 kB\nMemAvailable: 1000 kB\n")), 33);
    EXPECT_EQ(MemoryStatus::availablePercent(MemInfo::parse("MemTotal: 3000 kB\n")), 100) << "kernels before 3.14";
    EXPECT_EQ(MemoryStatus::availablePercent(MemInfo::parse("MemTotal: 0 kB\nMemAvailable: 0 kB\n")), 100);
}

TEST(PressureStall, Parse) {
    auto psi = PressureStall::parse("some avg10=1.25 avg60=0.50 avg300=0.10 total=1\n"
                                    "full avg10=0.75 avg60=0.00 avg300=0.00 total=0\n");
    EXPECT_EQ(psi, (PressureStall::Averages{.someAvg10 = 1.25, .fullAvg10 = 0.75}));
    // A missing "full" line counts as 0, but a text without a "some" line gives no averages.
    EXPECT_EQ(PressureStall::parse("some avg10=2.00 avg60=0 avg300=0 total=0\n"),
              (PressureStall::Averages{.someAvg10 = 2, .fullAvg10 = 0}));
    EXPECT_FALSE(PressureStall::parse(""));
    EXPECT_FALSE(PressureStall::readMemory(FsRoot{"/nonexistent"}));
}

TEST(MemoryCollector, ReadsFixtureWithPSIAndZram) {
    const FsRoot root{std::string(QUILLMERE_FIXTURES) + "/memory/psi"};
    const uint64_t page = HostInfo::pageSize();
    // The counters hold whole pages, so sums of bytes are rounded down to the page size of the
    // machine running the test. With 64 KiB pages, 8,500,000 KiB become 132,812 pages, or
    // 8,499,968 KiB.
    auto rounded = [&](uint64_t bytes) { return bytes / page * page; };

    // Chosen to give round rates over 2 s: (1200 - 1000) / 2 = 100 and (3400 - 3000) / 2 = 200.
    VMCounters previous{.swapins = 1000, .swapouts = 3000};
    auto r = MemoryCollector::readSystem(previous, 2, root);
    ASSERT_TRUE(r);
    // The second half of the pair is the raw counters, in the form the next call takes as its
    // previous ones.
    const auto& [m, c] = *r;
    EXPECT_EQ(m.total, 16000000 * KiB);
    EXPECT_EQ(m.app, rounded((8000000 + 500000) * KiB)) << "anonymous and shared memory";
    EXPECT_EQ(m.wired, rounded((300000 + 20000 + 80000) * KiB)) << "unreclaimable slab, stacks, page tables";
    EXPECT_EQ(m.compressed, rounded(200000 * KiB + 102400)) << "zswap pool and zram memory";
    // The kernel counts shared memory as part of the file cache; as it is already in app, the
    // 500,000 KiB are taken out here to avoid counting them twice.
    EXPECT_EQ(m.cached, rounded((100000 + 3000000 - 500000 + 400000) * KiB)) << "file cache without shared memory";
    EXPECT_EQ(m.used, m.app + m.wired + m.compressed);
    EXPECT_EQ(m.free, m.total - m.used - m.cached);
    EXPECT_EQ(m.swapTotal, 8000000 * KiB);
    EXPECT_EQ(m.swapUsed, 2000000 * KiB);
    EXPECT_EQ(m.swapIns, 1200u);
    EXPECT_EQ(m.swapOuts, 3400u);
    EXPECT_DOUBLE_EQ(m.swapInRate, 100);
    EXPECT_DOUBLE_EQ(m.swapOutRate, 200);
    EXPECT_EQ(m.availablePercent, 25);
    EXPECT_EQ(m.pressure, MemoryPressure::warning) << "some avg10 of 12.5 with a quarter available";
    EXPECT_EQ(c.swapins, 1200u);
    EXPECT_EQ(c.purgeable, 0u);

    EXPECT_FALSE(MemoryCollector::readSystem(std::nullopt, 0, FsRoot{"/nonexistent"}));
}

TEST(MemoryCollector, ThisMachine) {
    auto r = MemoryCollector::readSystem(std::nullopt, 0);
    ASSERT_TRUE(r);
    const auto& m = r->first;
    auto info = MemInfo::read();
    ASSERT_TRUE(info);
    // The total can be compared exactly because it doesn't move between the two reads, unlike the
    // other figures.
    EXPECT_EQ(m.total, info->bytes("MemTotal"));
    EXPECT_LE(m.used, m.total);
    // Where used and cached reach the total, free is held at 0 and the sum need not match.
    EXPECT_TRUE(m.free == 0 || m.used + m.cached + m.free == m.total);
    EXPECT_GE(m.availablePercent, 0);
    EXPECT_LE(m.availablePercent, 100);
}
