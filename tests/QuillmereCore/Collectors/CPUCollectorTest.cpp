/*
 * Follows CPU figures from kernel text to finished shares. ProcStat turns /proc/stat text into
 * counters per processor, CPUCollector::compute sets a reading against an optional earlier one and
 * adds the core layout, and readMachine supplies load, uptime and brand. Most cases hand compute
 * literal counters and a fixed machine record, so their results don't depend on the host. The last
 * one takes two real readings and can therefore check only ranges and agreement between sources.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Collectors/CPUCollector.h"
#include "Platform/Linux/CPUTopology.h"
#include "Platform/Linux/ProcStat.h"

using namespace quillmere;
using Kind = CoreLoad::Kind;

namespace {

FsRoot fixture(const std::string& name) { return FsRoot{std::string(QUILLMERE_FIXTURES) + "/machine/" + name}; }

// user, system, idle, nice
CPUTicks ticks(std::vector<CPUTicks::Counters> perCore) { return CPUTicks{.perCore = std::move(perCore)}; }

// With no efficiency cores the layout can't tell kinds apart, so these two cores come out as
// unknown; the tests using it look only at shares and counts.
const CoreLayout kPlain{.performance = 2, .efficiency = 0, .logical = 2};
// Passed explicitly so that compute reports these figures; ThisMachine leaves the argument out and
// gets the host's own.
const CPUCollector::Machine kMachine{.loadAverage = {1, 2, 3}, .uptime = 60, .brand = "Test CPU"};

} // namespace

TEST(ProcStat, MapsKernelFieldsToFourCounters) {
    // user nice system idle iowait irq softirq steal guest guest_nice
    auto t = ProcStat::parseCPUTicks("cpu  9 9 9 9 9 9 9 9 9 9\n"
                                     "cpu0 100 7 20 500 30 4 6 10 50 0\n"
                                     "cpu1 1 2 3 4\n"
                                     "intr 1 2 3\n");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->perCore.size(), 2u) << "the machine-wide line is not a processor";
    // Counters run user, system, idle, nice, unlike the kernel's order. Here irq 4 and softirq 6
    // join system 20, while iowait 30 and steal 10 join idle 500. Guest 50 is left out because
    // Linux already counts it within user.
    EXPECT_EQ(t->perCore[0], (CPUTicks::Counters{100, 20 + 4 + 6, 500 + 30 + 10, 7}));
    EXPECT_EQ(t->perCore[1], (CPUTicks::Counters{1, 3, 4, 2})) << "old kernels stop after idle";

    EXPECT_FALSE(ProcStat::parseCPUTicks("cpu  1 2 3 4\nbtime 5\n")) << "no processor lines";
    // The good cpu0 line is not returned alone: a partial list would look like a machine with
    // fewer processors.
    EXPECT_FALSE(ProcStat::parseCPUTicks("cpu0 1 2 3 4\ncpu1 1 x 3 4\n")) << "a damaged line spoils the reading";
    EXPECT_FALSE(ProcStat::readCPUTicks(FsRoot{"/nonexistent"}));

    auto hybrid = ProcStat::readCPUTicks(fixture("hybrid"));
    ASSERT_TRUE(hybrid);
    EXPECT_EQ(hybrid->perCore.size(), 4u);
    EXPECT_EQ(hybrid->perCore[3], (CPUTicks::Counters{500, 320, 10650, 50}));
}

TEST(CPUCollector, UsageAgainstPreviousCounters) {
    const auto previous = ticks({{100, 50, 800, 0}, {10, 10, 80, 0}});
    const auto current = ticks({{160, 70, 900, 20}, {10, 10, 80, 0}});
    auto s = CPUCollector::compute(previous, current, kPlain, {}, kMachine);
    ASSERT_EQ(s.cores.size(), 2u);
    // core 0: user 60 + nice 20, system 20, idle 100 over 200 ticks
    EXPECT_DOUBLE_EQ(s.cores[0].usage, 0.5);
    EXPECT_DOUBLE_EQ(s.cores[0].user, 0.4) << "nice counts as user time";
    EXPECT_DOUBLE_EQ(s.cores[0].system, 0.1);
    EXPECT_EQ(s.cores[1].usage, 0) << "an idle interval with no ticks at all";
    // Totals come from summed ticks, not from averaging the cores. Core 1 adds no ticks, so the
    // whole is 100 busy of 200, or 0.5; a mean of the two cores would give 0.25.
    EXPECT_DOUBLE_EQ(s.usage, 0.5);
    EXPECT_DOUBLE_EQ(s.user, 0.4);
    EXPECT_DOUBLE_EQ(s.system, 0.1);
    EXPECT_DOUBLE_EQ(s.idle, 0.5);
    EXPECT_EQ(s.loadAverage, (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(s.uptime, 60);
    EXPECT_EQ(s.brand, "Test CPU");
    // The count comes from the layout, not from the number of counters.
    EXPECT_EQ(s.logicalCoreCount, 2);
    EXPECT_EQ(s.performanceCoreCount, 2);
}

// Without an earlier reading the counters are measured from zero: 30 user and 10 system of 100
// ticks give 0.4.
TEST(CPUCollector, FirstReadingIsTheAverageSinceBoot) {
    auto s = CPUCollector::compute(std::nullopt, ticks({{30, 10, 60, 0}}), kPlain, {}, kMachine);
    EXPECT_DOUBLE_EQ(s.cores[0].usage, 0.4);
    EXPECT_DOUBLE_EQ(s.usage, 0.4);
}

TEST(CPUCollector, UnchangedCountersAreIdle) {
    const auto same = ticks({{30, 10, 60, 5}, {1, 1, 1, 1}});
    auto s = CPUCollector::compute(same, same, kPlain, {}, kMachine);
    for (const auto& core : s.cores) EXPECT_EQ(core.usage, 0);
    EXPECT_EQ(s.usage, 0);
    EXPECT_EQ(s.user, 0);
    EXPECT_EQ(s.system, 0);
    // There are no ticks to divide by, so idle is set to 1 and usage plus idle still makes a
    // whole.
    EXPECT_EQ(s.idle, 1);
}

TEST(CPUCollector, CounterThatWentDownCountsNothing) {
    // A processor taken offline and back restarts its counters; no 32-bit wrap is assumed.
    const auto previous = ticks({{4294967285, 100, 1000, 0}});
    // User fell, so it adds 0; system adds 20 and idle 80, giving 20 of 100. Treating the fall as
    // a 32-bit wrap would have added 16 user ticks instead.
    const auto current = ticks({{5, 120, 1080, 0}});
    auto s = CPUCollector::compute(previous, current, kPlain, {}, kMachine);
    EXPECT_DOUBLE_EQ(s.cores[0].user, 0.0);
    EXPECT_DOUBLE_EQ(s.cores[0].system, 0.2);
    EXPECT_DOUBLE_EQ(s.cores[0].usage, 0.2);

    // Large 64-bit values beyond 2^32 subtract plainly.
    auto big = CPUCollector::compute(ticks({{5000000000, 0, 0, 0}}), ticks({{5000000030, 0, 10, 0}}), kPlain, {},
                                     kMachine);
    // User rose by 30 and idle by 10, so 30 of 40 ticks were busy.
    EXPECT_DOUBLE_EQ(big.cores[0].usage, 0.75);
}

TEST(CPUCollector, ProcessorCountFollowsCurrentCounters) {
    // A processor the previous reading lacked counts from zero.
    const auto previous = ticks({{10, 0, 10, 0}});
    const auto current = ticks({{20, 0, 20, 0}, {30, 0, 10, 0}, {0, 0, 0, 0}});
    const CoreLayout layout{.performance = 8, .efficiency = 0, .logical = 8};
    auto s = CPUCollector::compute(previous, current, layout, {}, kMachine);
    ASSERT_EQ(s.cores.size(), 3u) << "whatever the layout says";
    EXPECT_DOUBLE_EQ(s.cores[0].usage, 0.5);
    EXPECT_DOUBLE_EQ(s.cores[1].usage, 0.75);
    EXPECT_EQ(s.cores[1].id, 1);
    // The layout's count is reported as given, even though only three processors had counters.
    EXPECT_EQ(s.logicalCoreCount, 8);
}

TEST(CPUCollector, CoreKinds) {
    const auto current = ticks(std::vector<CPUTicks::Counters>(6, {1, 1, 1, 1}));
    struct Case { CoreLayout layout; CoreKinds kinds; std::vector<Kind> expected; };
    const auto P = Kind::performance, E = Kind::efficiency, U = Kind::unknown;
    // Kinds given by processor id win, and the layout fills the gaps. In the third case ids 2 and
    // 3 fall below the efficiency count of 4 and become E, while id 4 becomes P. Without
    // efficiency cores, nothing is guessed and the kind stays unknown.
    for (const auto& c : std::vector<Case>{
             {{.performance = 2, .efficiency = 4, .logical = 6}, {}, {E, E, E, E, P, P}},
             {{.performance = 6, .efficiency = 0, .logical = 6}, {}, {U, U, U, U, U, U}},
             {{.performance = 2, .efficiency = 4, .logical = 6}, {{0, P}, {1, P}, {5, E}}, {P, P, E, E, P, E}},
         }) {
        auto s = CPUCollector::compute(std::nullopt, current, c.layout, c.kinds, kMachine);
        std::vector<Kind> kinds;
        for (const auto& core : s.cores) kinds.push_back(core.kind);
        EXPECT_EQ(kinds, c.expected) << "efficiency " << c.layout.efficiency;
    }
}

TEST(CPUCollector, MachineFiguresFromFixtures) {
    // The time is passed in, so uptime is repeatable: a result of 100.5 means the fixture's btime
    // is 1700000000.
    auto hybrid = CPUCollector::readMachine(1700000100.5, fixture("hybrid"));
    EXPECT_EQ(hybrid.loadAverage, (std::array<double, 3>{0.52, 0.58, 0.59}));
    EXPECT_DOUBLE_EQ(hybrid.uptime, 100.5) << "now minus btime";
    EXPECT_EQ(hybrid.brand, "13th Gen Intel(R) Core(TM) i7-1365U");

    auto plain = CPUCollector::readMachine(1700000100.5, fixture("plain"));
    EXPECT_DOUBLE_EQ(plain.uptime, 1234.25) << "no btime: /proc/uptime";

    // Nothing can be read here, so each figure falls back by itself: zero loads, zero uptime and a
    // generic brand.
    auto none = CPUCollector::readMachine(5, FsRoot{"/nonexistent"});
    EXPECT_EQ(none.loadAverage, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(none.uptime, 0);
    EXPECT_EQ(none.brand, "CPU");
}

TEST(CPUCollector, ThisMachine) {
    auto first = ProcStat::readCPUTicks();
    ASSERT_TRUE(first);
    // Kernel counters move in coarse steps, commonly 10 ms, so two readings in a row could show no
    // change at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto second = ProcStat::readCPUTicks();
    ASSERT_TRUE(second);
    auto s = CPUCollector::compute(first, *second, HostInfo::coreLayout(), HostInfo::coreKinds());
    EXPECT_EQ(s.cores.size(), second->perCore.size());
    // If the online count can't be read, the size is compared with itself, so that alone doesn't
    // fail the test.
    EXPECT_EQ(static_cast<int64_t>(s.cores.size()), CPUTopology::onlineCount().value_or(s.cores.size()));
    for (double v : {s.usage, s.user, s.system, s.idle}) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
    EXPECT_NEAR(s.usage + s.idle, 1, 1e-9);
    for (const auto& core : s.cores) {
        EXPECT_GE(core.usage, 0);
        EXPECT_LE(core.usage, 1);
    }
    EXPECT_GT(s.uptime, 0);
    EXPECT_EQ(s.brand, HostInfo::cpuBrand());
}
