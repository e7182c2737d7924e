/*
 * Drives AlertEngine with made-up system snapshots and checks which alerts come out, when, and
 * with what text. Feed owns one engine and two simulated clocks: each step advances both clocks,
 * lets the test fill in a snapshot, stamps it, evaluates it and records the resulting alerts.
 * Tests then pick alerts of one kind out of that record and compare elapsed time, severity,
 * subject, title and body. Since nothing waits on real time, hours or days of ticks run in a loop.
 * The expected times follow from the tick length and the stretch a rule needs covered, so changing
 * either one moves them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "Alerts/AlertEngine.h"

using namespace quillmere;

namespace {

// Memory sizes in the alert texts are binary, although they are labelled GB: 6 * kGiB prints as
// "6.00 GB". Volume sizes in the storage tests are decimal instead.
constexpr double kGiB = 1073741824.0;

// The cpu value is in cores, so 1.5 reads as 150% in an alert. The three pids give the "across 3
// processes" wording, and the default of 100 MB stays under 1% of the 16 GiB machine, which keeps
// the memory share rule quiet in tests about something else.
ApplicationSnapshot app(std::string key, std::string name, double cpu, uint64_t memory = 100'000'000) {
    return {.key = std::move(key), .name = std::move(name), .pids = {101, 102, 103}, .cpu = cpu, .memory = memory};
}

// Feeds an engine with snapshots on a steady monotonic clock; the wall clock can be stepped.
struct Feed {
    // One alert together with the moment it fired. The tick index counts from zero, while elapsed
    // already includes the first step, so on 2 s ticks tick 0 has elapsed 2.
    struct Fired {
        int tick;
        double elapsed; // monotonic seconds since the first tick
        Alert alert;
    };

    AlertEngine engine;
    double monotonic = 50'000;
    double wall = 1'800'000'000;
    // Must stay declared after monotonic: members are initialised in declaration order, and this
    // one copies the value set above.
    double start = monotonic;
    int ticks = 0;
    std::vector<Fired> fired;

    // Without an argument the engine runs on the default rules, so a test that relies on this also
    // pins the default thresholds.
    explicit Feed(std::vector<AlertRule> rules = AlertRule::defaults()) : engine(rules) {}

    // Starting point for each snapshot: a machine with 16 GiB of memory and otherwise default
    // fields. Memory share rules need the total, so 6 GiB in an application is 37.5%.
    SystemSnapshot base() const {
        SystemSnapshot s;
        s.memory->total = 16 * static_cast<uint64_t>(kGiB);
        return s;
    }

    // Advances the clocks first, then calls fill, and stamps the snapshot last. A fill can
    // therefore change wall and have it show up in the same tick's timestamp, but whatever it
    // writes to timestamp, monotonic or interval is overwritten.
    std::vector<Alert> step(double seconds, const std::function<void(SystemSnapshot&)>& fill) {
        // The steps used here are whole seconds, which doubles add exactly, so the tests can
        // compare elapsed times with EXPECT_EQ and need no tolerance.
        monotonic += seconds;
        wall += seconds;
        SystemSnapshot s = base();
        fill(s);
        s.timestamp = wall;
        s.monotonic = monotonic;
        s.interval = seconds;
        auto alerts = engine.evaluate(s);
        // Uses ticks before it is incremented, which makes the recorded index zero-based and equal
        // to the index run hands to fill on a first run.
        for (const auto& a : alerts) fired.push_back({ticks, monotonic - start, a});
        ++ticks;
        return alerts;
    }

    // `count` ticks of `seconds`; `fill` gets the tick index within this run.
    void run(int count, double seconds, const std::function<void(int, SystemSnapshot&)>& fill) {
        // The index restarts at 0 on every call, but the engine, both clocks and the fired list
        // carry on, so a test can call run several times to build one continuous history.
        for (int i = 0; i < count; ++i) step(seconds, [&](SystemSnapshot& s) { fill(i, s); });
    }

    // Returns copies in firing order. Tests filter by kind because the other rules stay active and
    // may fire on the same load.
    std::vector<Fired> of(AlertKind kind) const {
        std::vector<Fired> out;
        for (const auto& f : fired)
            if (f.alert.kind == kind) out.push_back(f);
        return out;
    }
};

// Takes the default rules and replaces the threshold for one kind only; its cooldown and the other
// rules keep their defaults. The unit depends on the kind: percent for CPU, hours for idle
// servers, a level for memory pressure.
std::vector<AlertRule> rulesWith(AlertKind kind, double threshold) {
    auto rules = AlertRule::defaults();
    for (auto& r : rules)
        if (r.kind == kind) r.threshold = threshold;
    return rules;
}

} // namespace

// The 300 ticks cover 600 s and the alert comes at 542 s, so about a minute of continued load
// follows it. The count of one shows that the ticks after the first alert do not repeat it.
TEST(AlertEngine, TenMinutesAtOneAndAHalfCoresFiresOnce) {
    Feed feed;
    feed.run(300, 2, [](int, SystemSnapshot& s) { s.applications = {app("/usr/share/applications/ed.desktop", "Editor", 1.5)}; });

    ASSERT_EQ(feed.fired.size(), 1u);
    const auto& f = feed.fired[0];
    EXPECT_EQ(f.alert.kind, AlertKind::sustainedCPU);
    EXPECT_EQ(f.alert.severity, AlertSeverity::warning);
    EXPECT_EQ(f.alert.title, "Editor is keeping the CPU busy");
    EXPECT_EQ(f.alert.body, "150% on average for 10 min.");
    EXPECT_EQ(f.alert.subject, "/usr/share/applications/ed.desktop");
    EXPECT_TRUE(f.alert.notify);
    // The first point sits at the first tick; the series spans 540 s at the tick 540 s later.
    EXPECT_EQ(f.elapsed, 540 + 2);
    // The alert carries the wall-clock timestamp of the tick that fired it, here the starting wall
    // time plus 542.
    EXPECT_EQ(f.alert.date, 1'800'000'000 + f.elapsed);
}

// With the threshold at 75%, the level is inclusive at both edges: 0.75 cores already warns and
// 2.0 cores is already critical, while 0.74 gives nothing. An empty severity in a case means no
// alert is expected.
TEST(AlertEngine, SustainedCPUSeverityByLevel) {
    struct Case { double cores; std::optional<AlertSeverity> severity; };
    for (const auto& c : std::vector<Case>{{0.74, std::nullopt},
                                           {0.75, AlertSeverity::warning}, // exactly at the threshold
                                           {1.99, AlertSeverity::warning},
                                           {2.0, AlertSeverity::critical},
                                           {3.5, AlertSeverity::critical}}) {
        Feed feed(rulesWith(AlertKind::sustainedCPU, 75));
        feed.run(300, 2, [&](int, SystemSnapshot& s) { s.applications = {app("exe:job", "job", c.cores)}; });
        auto fired = feed.of(AlertKind::sustainedCPU);
        if (!c.severity) {
            EXPECT_TRUE(fired.empty()) << c.cores;
            continue;
        }
        ASSERT_EQ(fired.size(), 1u) << c.cores;
        EXPECT_EQ(fired[0].alert.severity, *c.severity) << c.cores;
    }
}

// Cooldown is tracked for each kind and subject together, so A's alert at 542 s does not hold back
// B's at 1542 s. Each repeats 3600 s after its own first alert. The run ends at 7600 s, before A's
// third would come due at 7742 s.
TEST(AlertEngine, CooldownPerKindAndSubject) {
    Feed feed;
    // A runs from the start, B joins after 1000 s; both stay at 150 % for two and a half hours.
    feed.run(3800, 2, [](int i, SystemSnapshot& s) {
        s.applications = {app("exe:a", "A", 1.5)};
        if (i * 2 >= 1000) s.applications.push_back(app("exe:b", "B", 1.5));
    });
    std::vector<std::pair<std::string, double>> got;
    for (const auto& f : feed.of(AlertKind::sustainedCPU)) got.emplace_back(*f.alert.subject, f.elapsed);
    // B first appears at index 500, and the tick with index i happens at (i + 1) * 2 seconds,
    // hence 1002 and not 1000.
    const double bStart = 1002;
    EXPECT_EQ(got, (std::vector<std::pair<std::string, double>>{{"exe:a", 542},
                                                                 {"exe:b", bStart + 540},
                                                                 {"exe:a", 542 + 3600},
                                                                 {"exe:b", bStart + 540 + 3600}}));
}

// Windows and cooldowns must follow the monotonic clock. If they used wall time, setting it back
// an hour would make the samples look out of order and stretch the cooldown to two hours.
TEST(AlertEngine, WallClockStepsDoNotStallWindowsOrCooldowns) {
    Feed feed;
    feed.run(3800, 2, [&](int i, SystemSnapshot& s) {
        // The wall clock is set back an hour twice: before the first alert and right after it.
        if (i == 100 || i == 300) feed.wall -= 3600;
        s.applications = {app("exe:a", "A", 1.5)};
    });
    auto fired = feed.of(AlertKind::sustainedCPU);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].elapsed, 542);
    EXPECT_EQ(fired[1].elapsed, 542 + 3600) << "the cooldown runs on the monotonic clock";
    EXPECT_EQ(fired[0].alert.date, 1'800'000'000 + 542 - 3600) << "the date stays wall-clock time";
    // Both setbacks have happened by now, so the date lags the monotonic time by 7200 s, where the
    // first alert lagged by 3600 s.
    EXPECT_EQ(fired[1].alert.date, 1'800'000'000 + 542 + 3600 - 7200);
}

// A snapshot with no usable interval must be ignored whole: no alerts, no new points, no newly
// tracked application and no change to the pressure stretch.
TEST(AlertEngine, SnapshotWithoutPositiveIntervalChangesNothing) {
    // NaN is its own case because every ordered comparison with it is false: a test written as
    // "interval <= 0" would let it through.
    for (double interval : {0.0, -2.0, std::nan("")}) {
        Feed feed;
        feed.run(10, 2, [](int, SystemSnapshot& s) {
            s.applications = {app("exe:a", "A", 0.5)};
            s.memory->pressure = MemoryPressure::warning;
        });
        const auto before = feed.engine.footprint();
        const auto since = feed.engine.pressureElevatedSince();
        const auto cpu = feed.engine.cpuSeries("exe:a");

        // Built by hand because step would set interval to the seconds it moved the clocks. The
        // contents would fire at once on a normal tick: 15 of 16 GiB in one application and 1%
        // free on the root volume.
        SystemSnapshot s = feed.base();
        s.applications = {app("exe:b", "B", 9, 15 * static_cast<uint64_t>(kGiB))};
        s.disk.volumes = {{.name = "Startup Disk", .mountPoint = "/", .total = 100, .available = 1, .isRoot = true}};
        s.timestamp = feed.wall + 2;
        s.monotonic = feed.monotonic + 2;
        s.interval = interval;
        EXPECT_TRUE(feed.engine.evaluate(s).empty()) << interval;
        EXPECT_EQ(feed.engine.footprint(), before) << interval;
        EXPECT_EQ(feed.engine.pressureElevatedSince(), since) << interval;
        EXPECT_EQ(feed.engine.cpuSeries("exe:a"), cpu) << interval;
        EXPECT_TRUE(feed.engine.cpuSeries("exe:b").empty()) << interval;
    }
}

// The entry with key "system" is judged only for disk and network transfers. An identical load
// under another key also raises the CPU and memory alerts, which shows that the key makes the
// difference and not the figures.
TEST(AlertEngine, SystemKeyOnlyFiresTransferRules) {
    // The same heavy figures for an ordinary application and for the operating system's own entry.
    auto heavy = [](std::string key, std::string name, int i) {
        // Memory grows by 1.6 GiB per 1800 ticks of 2 s, which is 1.6 GiB an hour. The 1900 ticks
        // last 3800 s, long enough for the growth rule to see its window.
        auto a = app(std::move(key), std::move(name), 3.0,
                     static_cast<uint64_t>(7 * kGiB + i * (1.6 * kGiB / 1800))); // 44 % of RAM, growing
        a.diskWriteRate = 60e6;
        a.netInRate = 15e6;
        return a;
    };
    Feed feed;
    feed.run(1900, 2, [&](int i, SystemSnapshot& s) {
        s.applications = {heavy("system", "Linux System", i), heavy("exe:worker", "worker", i)};
    });
    std::map<std::string, std::set<AlertKind>> kinds;
    // Dereferencing the subject requires that every alert fired here has one; an alert without a
    // subject would be undefined behaviour in this line.
    for (const auto& f : feed.fired) kinds[*f.alert.subject].insert(f.alert.kind);
    EXPECT_EQ(kinds["system"], (std::set<AlertKind>{AlertKind::diskWrite, AlertKind::networkHeavy}));
    EXPECT_EQ(kinds["exe:worker"], (std::set<AlertKind>{AlertKind::sustainedCPU, AlertKind::excessiveMemory,
                                                        AlertKind::memoryGrowth, AlertKind::diskWrite,
                                                        AlertKind::networkHeavy}));
}

// The rule compares the last 5 minutes with the level typical for the application over the past
// hour. 1200 ticks at 5% form the baseline, and the 150 ticks after the jump last 300 s. The
// baseline is still reported as 5.0% when the alert fires.
TEST(AlertEngine, UnusualCPUAgainstTheHoursBaseline) {
    Feed feed;
    // Forty minutes near idle, then a jump to a full core; the system entry does the same.
    feed.run(1350, 2, [](int i, SystemSnapshot& s) {
        const double cpu = i < 1200 ? 0.05 : 1.0;
        s.applications = {app("system", "Linux System", cpu), app("exe:indexer", "indexer", cpu)};
    });
    auto fired = feed.of(AlertKind::unusualCPU);
    // One alert for two entries with the same jump: the system entry is exempt from this rule too.
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].alert.subject, "exe:indexer");
    EXPECT_EQ(fired[0].alert.severity, AlertSeverity::info);
    EXPECT_FALSE(fired[0].alert.notify);
    EXPECT_EQ(fired[0].alert.title, "indexer is using unusually high CPU");
    const std::string tail = " over the last 5 min, versus 5.0% typical over the past hour.";
    // Guards the subtraction below. The sizes are unsigned, so a shorter body would wrap around
    // and make substr throw instead of failing the check.
    ASSERT_GT(fired[0].alert.body.size(), tail.size());
    EXPECT_EQ(fired[0].alert.body.substr(fired[0].alert.body.size() - tail.size()), tail) << fired[0].alert.body;

    Feed steady; // the same level all along is not unusual
    steady.run(1350, 2, [](int, SystemSnapshot& s) { s.applications = {app("exe:indexer", "indexer", 1.0)}; });
    EXPECT_TRUE(steady.of(AlertKind::unusualCPU).empty());
}

// The share is judged on a single tick, with no window to fill. The system entry holds 90% of
// memory in every case and still causes no alert. Percentages in the text are cut off, not
// rounded: 37.5 becomes 37%.
TEST(AlertEngine, ExcessiveMemoryTexts) {
    struct Case { double share; std::optional<AlertSeverity> severity; std::string title, body; };
    for (const auto& c : std::vector<Case>{
             {0.34, std::nullopt, "", ""},
             {0.375, AlertSeverity::warning, "Browser is using 6.00 GB",
              "That's 37% of this computer's 16.0 GB of memory, across 3 processes."},
             {0.5625, AlertSeverity::critical, "Browser is using 9.00 GB",
              "That's 56% of this computer's 16.0 GB of memory, across 3 processes."}}) {
        Feed feed;
        feed.step(2, [&](SystemSnapshot& s) {
            s.applications = {app("system", "Linux System", 0, static_cast<uint64_t>(0.9 * 16 * kGiB)),
                              app("browser", "Browser", 0, static_cast<uint64_t>(c.share * 16 * kGiB))};
        });
        auto fired = feed.of(AlertKind::excessiveMemory);
        if (!c.severity) {
            EXPECT_TRUE(fired.empty()) << c.share;
            continue;
        }
        ASSERT_EQ(fired.size(), 1u) << c.share;
        EXPECT_EQ(fired[0].alert.severity, *c.severity);
        EXPECT_EQ(fired[0].alert.title, c.title);
        EXPECT_EQ(fired[0].alert.body, c.body);
    }
}

// The first point is at 30 s, and 75% of an hour is 2700 s, so the alert is due at 2730 s. That is
// index 90: growth is 90 * 1.6 / 120 = 1.2 GiB, which gives 3.2 GiB now and the "45 min" in the
// text.
TEST(AlertEngine, MemoryGrowthNeedsASteadyClimb) {
    Feed climbing; // 1.6 GiB an hour from 2 GiB, on 30 s ticks
    climbing.run(100, 30, [](int i, SystemSnapshot& s) {
        s.applications = {app("exe:leaky", "leaky", 0, static_cast<uint64_t>(2 * kGiB + i * (1.6 * kGiB / 120)))};
    });
    auto fired = climbing.of(AlertKind::memoryGrowth);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].elapsed, 2700 + 30) << "fires once 75 % of the hour is covered";
    EXPECT_EQ(fired[0].alert.title, "leaky keeps using more memory");
    EXPECT_EQ(fired[0].alert.body, "Up 1.20 GB in 45 min, now 3.20 GB.");

    // Memory alternates between 1 and 4 GiB, so two points can differ by 3 GiB while the trend is
    // only about 1 MB per tick. The rule has to look at how well the points follow a line and not
    // just at their difference.
    Feed sawtooth; // up by more than the threshold over the window, but no line fits it
    sawtooth.run(200, 30, [](int i, SystemSnapshot& s) {
        s.applications = {app("exe:cache", "cache", 0, static_cast<uint64_t>((i % 2 ? 4.0 : 1.0) * kGiB + i * 1e6))};
    });
    EXPECT_TRUE(sawtooth.of(AlertKind::memoryGrowth).empty());
}

// The stretch starts at the first tick above normal and ends at a normal one. The threshold is
// compared with the current level only: 2 accepts warning, 4 needs critical.
TEST(AlertEngine, MemoryPressureWindowRestartsAtNormal) {
    struct Case { std::string name; double threshold; std::function<MemoryPressure(int)> pressure; std::optional<double> firesAt; };
    auto criticalAfter = [](int from) {
        return [from](int i) { return i < from ? MemoryPressure::warning : MemoryPressure::critical; };
    };
    for (const auto& c : std::vector<Case>{
             {"warning is not critical", 4, [](int) { return MemoryPressure::warning; }, std::nullopt},
             {"critical after warning", 4, criticalAfter(100), 302},
             {"one normal tick restarts", 4,
              [](int i) { return i == 50 ? MemoryPressure::normal : i < 100 ? MemoryPressure::warning : MemoryPressure::critical; },
              104 + 300},
             {"default threshold takes warning", 2, [](int) { return MemoryPressure::warning; }, 302}}) {
        Feed feed(rulesWith(AlertKind::memoryPressure, c.threshold));
        feed.run(400, 2, [&](int i, SystemSnapshot& s) {
            s.memory->pressure = c.pressure(i);
            s.memory->swapUsed = static_cast<uint64_t>(kGiB);
            // The system entry is the largest at 5 GiB but is passed over when the text names the
            // largest app. Browser and Mail tie at 3 GiB, and Browser, listed first, is the one
            // named.
            s.applications = {app("system", "Linux System", 0, static_cast<uint64_t>(5 * kGiB)),
                              app("browser", "Browser", 0, static_cast<uint64_t>(3 * kGiB)),
                              app("mail", "Mail", 0, static_cast<uint64_t>(3 * kGiB))};
        });
        auto fired = feed.of(AlertKind::memoryPressure);
        if (!c.firesAt) {
            EXPECT_TRUE(fired.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(fired.size(), 1u) << c.name;
        EXPECT_EQ(fired[0].elapsed, *c.firesAt) << c.name;
        EXPECT_EQ(fired[0].alert.subject, "system");
        EXPECT_EQ(fired[0].alert.body, "Swap in use: 1.00 GB. Browser is the largest app at 3.00 GB.") << c.name;
    }

    Feed feed(rulesWith(AlertKind::memoryPressure, 4));
    feed.run(200, 2, [](int i, SystemSnapshot& s) { s.memory->pressure = i < 30 ? MemoryPressure::warning : MemoryPressure::critical; });
    auto fired = feed.of(AlertKind::memoryPressure);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].alert.severity, AlertSeverity::critical);
    EXPECT_EQ(fired[0].alert.title, "Memory pressure has been critical for 5 min");
    EXPECT_EQ(fired[0].alert.body, "Swap in use: 0 B.") << "no largest-app sentence without applications";
    // The engine reports the start of the stretch as a monotonic time, and it is the first warning
    // tick, 2 s after start.
    EXPECT_EQ(feed.engine.pressureElevatedSince(), feed.start + 2);
}

// A tick whose memory could not be read says nothing about pressure: the stretch goes on.
TEST(AlertEngine, UnreadMemoryNeitherEndsPressureNorFiresOnZeros) {
    // Every tenth tick loses its memory reading. Treating that as normal would restart the 300 s
    // each time, and with at most nine good ticks in a row the alert at 302 s could not happen.
    Feed feed(rulesWith(AlertKind::memoryPressure, 2));
    feed.run(200, 2, [](int i, SystemSnapshot& s) {
        if (i % 10 == 5) s.memory.reset();
        else s.memory->pressure = MemoryPressure::warning;
        s.applications = {app("browser", "Browser", 0, static_cast<uint64_t>(9 * kGiB))};
    });
    const auto fired = feed.of(AlertKind::memoryPressure);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].elapsed, 302);
    EXPECT_EQ(feed.of(AlertKind::excessiveMemory).size(), 1u) << "judged only on ticks that read the total";
}

// The jump comes at index 80, which is 81 * 30 = 2430 s in, and the alert fires on that very tick.
// By then the 30 min of history it is compared with are all at zero.
TEST(AlertEngine, SwapGrowthTexts) {
    Feed feed;
    feed.run(100, 30, [](int i, SystemSnapshot& s) { s.memory->swapUsed = i < 80 ? 0 : static_cast<uint64_t>(2 * kGiB); });
    auto fired = feed.of(AlertKind::swapGrowth);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].elapsed, 81 * 30);
    EXPECT_EQ(fired[0].alert.title, "Swap grew by 2.00 GB");
    EXPECT_EQ(fired[0].alert.body, "Swap went from 0 B to 2.00 GB in 30 min. The computer is short on memory.");
    EXPECT_FALSE(fired[0].alert.notify);
}

// Rates are printed in decimal units and totals in binary ones: 60 MB/s for 300 s is 18e9 bytes,
// shown as 16.8 GB. The network rule adds both directions, so 8 and 4 MB/s become 12.
TEST(AlertEngine, DiskAndNetworkTransfers) {
    Feed feed;
    feed.run(200, 2, [](int, SystemSnapshot& s) {
        auto builder = app("exe:builder", "builder", 0);
        builder.diskWriteRate = 60e6;
        auto sync = app("exe:sync", "sync", 0);
        sync.netInRate = 8e6;
        sync.netOutRate = 4e6;
        auto uploader = app("exe:up", "uploader", 0); // no per-process network figures
        // Only the outgoing rate is set here, and the rule skips the application despite its 50
        // MB/s. The reverse is judged: an incoming rate alone is enough in other tests.
        uploader.netOutRate = 50e6;
        s.applications = {builder, sync, uploader};
    });
    auto disk = feed.of(AlertKind::diskWrite);
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].alert.title, "builder is hammering the disk");
    EXPECT_EQ(disk[0].alert.body, "60.0 MB/s on average for 5 min (about 16.8 GB).");
    auto net = feed.of(AlertKind::networkHeavy);
    ASSERT_EQ(net.size(), 1u);
    EXPECT_EQ(net[0].alert.subject, "exe:sync");
    EXPECT_EQ(net[0].alert.title, "sync is moving a lot of data");
    EXPECT_EQ(net[0].alert.body, "12.0 MB/s on average for 5 min (about 3.35 GB).");
}

// Time on the charger must not count towards the drain window, or the ten minutes at 100% would
// flatten the rate and bring the alert forward.
TEST(AlertEngine, BatteryDrainCountsOnlyDischargingTime) {
    // Ten minutes charging, then 1 % every two minutes on 30 s ticks: 30 % an hour.
    auto fill = [](bool pluggedAtEnd) {
        return [pluggedAtEnd](int i, SystemSnapshot& s) {
            s.battery.isPresent = true;
            // k counts ticks since unplugging at index 20. The integer division k / 4 drops one
            // percent per four ticks of 30 s. At k = 24 that is 6% in 720 s, or 30% an hour.
            const int k = i - 20;
            // With pluggedAtEnd the charger returns at k = 24, exactly the tick on which the alert
            // would be due. The percentage goes on falling, so the state alone must stop the rule.
            s.battery.state = k < 0 || (pluggedAtEnd && k >= 24) ? BatterySnapshot::State::charging
                                                                  : BatterySnapshot::State::discharging;
            s.battery.percent = k < 0 ? 100 : 100 - k / 4;
            auto player = app("exe:player", "player", 0);
            player.powerW = 4.2;
            auto editor = app("exe:editor", "editor", 0);
            editor.powerW = 1.5;
            s.applications = {editor, player};
        };
    };
    Feed feed;
    feed.run(60, 30, fill(false));
    auto fired = feed.of(AlertKind::batteryDrain);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].tick, 20 + 24) << "once the discharging points span 80 % of the window";
    EXPECT_EQ(fired[0].alert.title, "Battery is draining at 30% per hour");
    EXPECT_EQ(fired[0].alert.body, "Down 6% in 12 min. player is drawing the most power (4.20 W).");
    EXPECT_EQ(fired[0].alert.subject, "battery");

    Feed plugged;
    plugged.run(60, 30, fill(true));
    EXPECT_TRUE(plugged.of(AlertKind::batteryDrain).empty()) << "plugging in stops the rule at once";
}

// One stored point covers fifteen ticks, and a charging spell of 100 s cannot begin and end on 30
// s edges, so a point can see both states. Blending charging ticks into its percentage would look
// like a sudden drop and raise a false alert.
TEST(AlertEngine, ChargerMarkersNeverMixWithPercentages) {
    // Two-second ticks: fifteen of them fall into one 30 s point of the battery series.
    struct Phase { int seconds; bool discharging; };
    struct Case {
        std::string what;
        int percentPerHour;
        std::vector<Phase> phases;
        std::optional<double> firesAt; // seconds from the start
        std::string title;
    };
    for (const auto& c : std::vector<Case>{
             {"100 s on the charger in the middle of a slow drain", 10,
              {{1200, true}, {100, false}, {300, true}}, std::nullopt, ""},
             // Unplugged at the tick 102 s in; the discharging points span 720 s at the tick
             // 720 s later.
             {"a steep drain right after unplugging fires on time", 30,
              {{100, false}, {1000, true}}, 102 + 720, "Battery is draining at 30% per hour"},
         }) {
        Feed feed;
        int discharged = 0; // seconds
        for (const auto& phase : c.phases)
            for (int t = 0; t < phase.seconds; t += 2) {
                feed.step(2, [&](SystemSnapshot& s) {
                    s.battery.isPresent = true;
                    s.battery.state = phase.discharging ? BatterySnapshot::State::discharging
                                                        : BatterySnapshot::State::charging;
                    // Integer arithmetic, so the level falls in whole percents: at 30% an hour one
                    // percent goes every 120 s. The counter advances only while discharging, so
                    // the level holds still on the charger.
                    s.battery.percent = 80 - discharged * c.percentPerHour / 3600;
                });
                if (phase.discharging) discharged += 2;
            }
        auto fired = feed.of(AlertKind::batteryDrain);
        if (!c.firesAt) {
            // The message reads fired[0], which is fine for an empty list because gtest evaluates
            // the streamed part only when the expectation fails.
            EXPECT_TRUE(fired.empty()) << c.what << ": " << fired[0].alert.title;
            continue;
        }
        ASSERT_FALSE(fired.empty()) << c.what;
        EXPECT_EQ(fired[0].elapsed, *c.firesAt) << c.what;
        EXPECT_EQ(fired[0].alert.title, c.title) << c.what;
    }
}

// The tolerance works in opposite directions for the two rules. CPU load counts as reached when it
// is on the threshold, so rounding must not suppress the alert; storage fires only below the
// threshold, so rounding must not cause one.
TEST(AlertEngine, ThresholdsAllowForRoundingError) {
    // A steady 0.8 cores averages to 79.99999999999994 % over the window: it is on the threshold.
    Feed cpu;
    cpu.run(300, 2, [](int, SystemSnapshot& s) { s.applications = {app("exe:job", "job", 0.8)}; });
    EXPECT_EQ(cpu.of(AlertKind::sustainedCPU).size(), 1u);

    // 29 GB of 100 GB comes out as 28.999999999999996 % free: on the threshold, not below it.
    Feed storage(rulesWith(AlertKind::lowStorage, 29));
    storage.step(2, [](SystemSnapshot& s) {
        s.disk.volumes = {{.name = "Startup Disk", .mountPoint = "/", .total = 100'000'000'000,
                           .available = 29'000'000'000, .isRoot = true}};
    });
    EXPECT_TRUE(storage.of(AlertKind::lowStorage).empty());
}

// Fan speeds are cut to whole numbers, so 2400.7 prints as 2400 rpm. An empty list prints "no
// fans" and does not hold back the alert.
TEST(AlertEngine, HighTemperatureTexts) {
    struct Case { std::vector<FanReading> fans; std::string body; };
    for (const auto& c : std::vector<Case>{
             {{{.id = 0, .rpm = 2400.7}, {.id = 1, .rpm = 2550}}, "96 °C on average for 3 min. Fans: 2400 rpm, 2550 rpm."},
             {{}, "96 °C on average for 3 min. Fans: no fans."}}) {
        Feed feed;
        feed.run(120, 2, [&](int, SystemSnapshot& s) {
            s.thermal.cpuTemperature = 96;
            s.thermal.fans = c.fans;
        });
        auto fired = feed.of(AlertKind::highTemperature);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].alert.title, "CPU temperature has stayed high");
        EXPECT_EQ(fired[0].alert.body, c.body);
    }
    Feed unread; // without a temperature the series never covers the window
    unread.run(120, 2, [](int, SystemSnapshot& s) { s.thermal.state = ThermalLevel::nominal; });
    EXPECT_TRUE(unread.of(AlertKind::highTemperature).empty());
}

// A single sample below the threshold blocks the alert for as long as it lies inside the
// one-minute window. The severity and title follow the level at the moment of firing, not the
// level at which the stretch began.
TEST(AlertEngine, ThermalPressureNeedsTheWholeWindow) {
    Feed dipped; // serious throughout but one fair sample
    auto fill = [](int i, SystemSnapshot& s) { s.thermal.state = i == 10 ? ThermalLevel::fair : ThermalLevel::serious; };
    // The fair sample at index 10 is 22 s in and this run ends at 80 s, so the last 60 s still
    // contain it. The ten further ticks reach 100 s and leave it behind.
    dipped.run(40, 2, fill);
    EXPECT_TRUE(dipped.of(AlertKind::thermalPressure).empty());
    dipped.run(10, 2, [&](int i, SystemSnapshot& s) { fill(i + 40, s); });
    EXPECT_EQ(dipped.of(AlertKind::thermalPressure).size(), 1u) << "fires once the fair sample has left the window";

    Feed feed; // serious, then critical now
    feed.run(40, 2, [](int i, SystemSnapshot& s) { s.thermal.state = i < 20 ? ThermalLevel::serious : ThermalLevel::critical; });
    auto fired = feed.of(AlertKind::thermalPressure);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].alert.severity, AlertSeverity::critical);
    EXPECT_EQ(fired[0].alert.title, "Linux reports critical thermal pressure");
    EXPECT_EQ(fired[0].alert.body,
              "The system has been at critical or worse for 1 min; Linux may be reducing performance to cool down.");
    EXPECT_EQ(fired[0].alert.subject, "thermal");

    // Only 20 s of serious readings exist. If missing states repeated the last known one, the
    // window would fill up and the rule would fire by the end of the 80 s.
    Feed unmeasured; // serious for 20 s, then no state: ticks without one add nothing to the window
    unmeasured.run(40, 2, [](int i, SystemSnapshot& s) {
        if (i < 10) s.thermal.state = ThermalLevel::serious;
        else s.thermal.state.reset();
    });
    EXPECT_TRUE(unmeasured.of(AlertKind::thermalPressure).empty());
}

// A server must be marked idle and have been idle for at least the threshold in hours. When no
// idle time is known, its uptime stands in for it.
TEST(AlertEngine, IdleServers) {
    auto server = [](int32_t pid, std::vector<uint16_t> ports, double uptime, std::optional<double> idleFor, bool idle) {
        return DevServer{.pid = pid, .kind = "Vite", .ports = std::move(ports), .memory = 120 * 1048576ull,
                         .uptime = uptime, .idleFor = idleFor, .isIdle = idle, .activity = "idle for 3h"};
    };
    // Against 24 h (86400 s): 11 qualifies by its uptime of 90000 s, and 12 by its idle time of
    // 108000 s despite a short uptime. 13 has only 3600 s and needs the zero threshold. 14 is
    // never reported because it is not idle.
    const std::vector<DevServer> servers{server(11, {5173, 5174}, 90000, std::nullopt, true),
                                         server(12, {}, 7200, 108000, true),
                                         server(13, {3000}, 7200, 3600, true),
                                         server(14, {8080}, 900000, std::nullopt, false)};
    struct Case { double hours; std::vector<std::string> subjects; };
    for (const auto& c : std::vector<Case>{{24, {"11", "12"}}, {0, {"11", "12", "13"}}}) {
        Feed feed(rulesWith(AlertKind::idleServer, c.hours));
        feed.step(2, [&](SystemSnapshot& s) { s.devServers = servers; });
        std::vector<std::string> subjects;
        for (const auto& f : feed.of(AlertKind::idleServer)) subjects.push_back(*f.alert.subject);
        EXPECT_EQ(subjects, c.subjects) << c.hours;
    }
    Feed feed;
    feed.step(2, [&](SystemSnapshot& s) { s.devServers = servers; });
    auto fired = feed.of(AlertKind::idleServer);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].alert.title, "Vite on port 5173, 5174 looks idle");
    // 90000 s is 25 hours, printed as "1d 1h". The "idle for 3h" part is the server's activity
    // text, not a figure computed from its times.
    EXPECT_EQ(fired[0].alert.body, "Running for 1d 1h, idle for 3h, using 120 MB.");
    EXPECT_EQ(fired[1].alert.title, "Vite on port  looks idle");
    EXPECT_EQ(fired[0].alert.severity, AlertSeverity::info);
}

// Only the root volume is judged: /data has a single byte free in every case and stays silent. The
// limit is exclusive, so exactly 10% free gives no alert, and 4.9% is cut to 4% in the text.
TEST(AlertEngine, LowStorage) {
    struct Case { uint64_t available; std::optional<AlertSeverity> severity; std::string body; };
    for (const auto& c : std::vector<Case>{{9'000'000'000, AlertSeverity::warning, "9 GB free of 100 GB (9%)."},
                                           {4'900'000'000, AlertSeverity::critical, "4.9 GB free of 100 GB (4%)."},
                                           {10'000'000'000, std::nullopt, ""}}) {
        Feed feed;
        feed.step(2, [&](SystemSnapshot& s) {
            s.disk.volumes = {{.name = "Data", .mountPoint = "/data", .total = 500'000'000'000, .available = 1},
                              {.name = "Startup Disk", .mountPoint = "/", .total = 100'000'000'000,
                               .available = c.available, .isRoot = true}};
        });
        auto fired = feed.of(AlertKind::lowStorage);
        if (!c.severity) {
            EXPECT_TRUE(fired.empty()) << c.available;
            continue;
        }
        ASSERT_EQ(fired.size(), 1u) << c.available;
        EXPECT_EQ(fired[0].alert.severity, *c.severity);
        EXPECT_EQ(fired[0].alert.title, "Startup Disk is running out of space");
        EXPECT_EQ(fired[0].alert.body, c.body);
        EXPECT_EQ(fired[0].alert.subject, "/");
    }
}

// Replacing the rules must leave the record of past alerts alone; otherwise switching a rule off
// and on would repeat an alert that was shown seconds ago.
TEST(AlertEngine, RuleChangesKeepCooldownStamps) {
    auto fill = [](int, SystemSnapshot& s) {
        s.applications = {app("browser", "Browser", 0, static_cast<uint64_t>(8 * kGiB))};
    };
    Feed feed;
    feed.run(1, 2, fill);
    ASSERT_EQ(feed.of(AlertKind::excessiveMemory).size(), 1u);

    auto off = AlertRule::defaults();
    // Relies on excessiveMemory being the second entry of the defaults. If their order changes,
    // this switches off a different rule.
    off[1].enabled = false;
    feed.engine.update(off);
    feed.run(10, 2, fill);
    feed.engine.update(AlertRule::defaults());
    feed.run(10, 2, fill);
    EXPECT_EQ(feed.of(AlertKind::excessiveMemory).size(), 1u) << "re-enabling does not reopen the cooldown";

    // The alert fired at 2 s and the two runs above took 40 s, so this single step lands at 10802
    // s, exactly one cooldown of 10800 s after it.
    feed.run(1, 10800 - 40, fill);
    EXPECT_EQ(feed.of(AlertKind::excessiveMemory).size(), 2u) << "fires again once the cooldown has passed";

    // Two rules of one kind: the first is kept, and the engine carries on.
    auto doubled = AlertRule::defaults();
    // The duplicate is disabled while the default is enabled, so the check below can tell which of
    // the two was kept.
    doubled.push_back({.kind = AlertKind::excessiveMemory, .enabled = false});
    feed.engine.update(doubled);
    EXPECT_TRUE(feed.engine.rules().at(AlertKind::excessiveMemory).enabled);
}

// The limit is inclusive: an application last seen exactly 600 s ago is kept, and one second more
// drops its CPU series, its memory series and its entry in the footprint.
TEST(AlertEngine, ForgetsApplicationsAbsentOverTenMinutes) {
    struct Case { double absent; bool kept; };
    for (const auto& c : std::vector<Case>{{600, true}, {601, false}}) {
        Feed feed;
        feed.step(2, [](SystemSnapshot& s) { s.applications = {app("exe:a", "A", 0.5)}; });
        // The two empty steps add up to the absence being tested, with the second one second long,
        // so the limit is crossed or just reached on the last tick.
        feed.step(c.absent - 1, [](SystemSnapshot&) {});
        feed.step(1, [](SystemSnapshot&) {});
        EXPECT_EQ(!feed.engine.cpuSeries("exe:a").empty(), c.kept) << c.absent;
        EXPECT_EQ(!feed.engine.memorySeries("exe:a").empty(), c.kept) << c.absent;
        EXPECT_EQ(feed.engine.footprint().applications, c.kept ? 1u : 0u) << c.absent;
    }
}

TEST(AlertEngine, MemoryStaysBoundedOverDays) {
    // Two days of 10 s ticks; a new short-lived program every ten minutes, each firing an alert.
    Feed feed;
    feed.run(17280, 10, [](int i, SystemSnapshot& s) {
        // i / 60 changes the key every 60 ticks of 10 s, which makes 17280 / 60 = 288 programs.
        // Each uses 6 of 16 GiB and lives for ten minutes, shorter than the cooldown, so each
        // accounts for one alert.
        s.applications = {app("system", "Linux System", 0.1), app("exe:job-" + std::to_string(i / 60), "job", 0,
                                                                     static_cast<uint64_t>(6 * kGiB))};
        s.memory->swapUsed = static_cast<uint64_t>(i) * 1000;
    });
    EXPECT_EQ(feed.of(AlertKind::excessiveMemory).size(), 288u);
    const auto f = feed.engine.footprint();
    // Room for the system entry, the running program and the one before it, which may still be
    // within its ten minutes.
    EXPECT_LE(f.applications, 3u) << "programs gone for ten minutes are forgotten, names included";
    // One stamp is added every 600 s and kept for 10800 s, so 18 fit, plus one at the edge.
    EXPECT_LE(f.cooldownStamps, 19u) << "stamps older than their cooldown (3 h) are dropped";
    EXPECT_LE(f.points, 2000u);
}

// The engine measures windows on the monotonic clock but hands out series with wall-clock times.
// Asking for an application it has never seen gives an empty series.
TEST(AlertEngine, SeriesTimesAreWallClock) {
    Feed feed;
    EXPECT_TRUE(feed.engine.memorySeries("exe:a").empty());
    std::vector<double> walls;
    feed.run(3, 30, [&](int, SystemSnapshot& s) {
        s.applications = {app("exe:a", "A", 0.25, 4096)};
        // step has already advanced wall when this runs, so the recorded value equals the
        // timestamp the snapshot is about to get.
        walls.push_back(feed.wall);
    });
    auto points = feed.engine.memorySeries("exe:a");
    ASSERT_EQ(points.size(), 3u);
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], (TimedValue{walls[i], 4096}));
    EXPECT_EQ(feed.engine.cpuSeries("exe:a").back(), (TimedValue{walls.back(), 0.25}));
}

// A stored threshold may be any finite number. Zero and negative ones are reached by every reading
// and a huge one by none (but "free below" by every disk), yet the rules still run their own
// course: each subject fires no sooner than its cooldown allows, and no text shows a value that
// is not a number.
TEST(AlertEngine, AnyFiniteThresholdFiresWithinItsCooldownAndTellsOnlyFiniteFigures) {
    const std::set<AlertKind> reached{AlertKind::sustainedCPU,   AlertKind::excessiveMemory, AlertKind::memoryGrowth,
                                      AlertKind::memoryPressure, AlertKind::swapGrowth,      AlertKind::diskWrite,
                                      AlertKind::networkHeavy,   AlertKind::batteryDrain,    AlertKind::highTemperature,
                                      AlertKind::thermalPressure, AlertKind::idleServer};
    struct Case {
        double threshold;
        std::set<AlertKind> fires; // the steady load below calls for no unusual-CPU alert
    };
    // 5e-324 is the smallest positive double and 1e308 is close to the largest, so dividing by the
    // one or scaling up the other can overflow to infinity. That is what the text check below
    // looks for.
    for (const auto& c : std::vector<Case>{{0, reached},
                                           {-5, reached},
                                           {-1e308, reached},
                                           {5e-324, reached},
                                           {1e308, {AlertKind::lowStorage}}}) {
        constexpr double kCooldown = 1800;
        auto rules = AlertRule::defaults();
        // The same threshold goes to every rule whatever its unit, and one cooldown of 1800 s
        // replaces the individual ones so that a single bound holds for all the alerts.
        for (auto& r : rules) {
            r.threshold = c.threshold;
            r.cooldown = kCooldown;
        }
        Feed feed(rules);
        // Two hours of a busy laptop on battery, on ten-second ticks.
        feed.run(720, 10, [](int i, SystemSnapshot& s) {
            // Small but nonzero figures: with thresholds at or near zero any rate, growth or drain
            // is enough. CPU stays level at 1.2 cores, so nothing departs from its own baseline.
            auto job = app("exe:job", "job", 1.2, 2'000'000'000 + static_cast<uint64_t>(i) * 1'000'000);
            job.diskWriteRate = 1000;
            job.netInRate = 1000;
            s.applications = {job};
            s.memory->pressure = MemoryPressure::warning;
            s.memory->swapUsed = static_cast<uint64_t>(i) * 1'000'000;
            s.thermal.cpuTemperature = 70;
            s.thermal.state = ThermalLevel::fair;
            s.battery = {.isPresent = true, .percent = 100 - i / 12, .state = BatterySnapshot::State::discharging,
                         .onAC = false};
            s.devServers = {{.pid = 7, .kind = "Vite", .ports = {5173}, .uptime = 100'000, .isIdle = true,
                             .activity = "idle"}};
            s.disk.volumes = {{.name = "Disk", .mountPoint = "/", .total = 100'000'000'000,
                               .available = 40'000'000'000, .isRoot = true}};
        });

        std::set<AlertKind> kinds;
        std::map<std::pair<AlertKind, std::string>, double> last;
        for (const auto& f : feed.fired) {
            kinds.insert(f.alert.kind);
            // Cooldown is per kind and subject, so the gap is measured per pair; an alert without
            // a subject goes under the empty string.
            const auto key = std::make_pair(f.alert.kind, f.alert.subject.value_or(""));
            if (last.contains(key)) {
                EXPECT_GE(f.elapsed - last[key], kCooldown) << c.threshold << " " << toString(f.alert.kind);
            }
            last[key] = f.elapsed;
            // The word boundaries keep ordinary words that merely contain "inf" or "nan" from
            // matching. Being static, the expression is compiled once and not for every alert.
            static const std::regex notANumber("\\b(nan|inf)\\b", std::regex::icase);
            EXPECT_FALSE(std::regex_search(f.alert.title + " " + f.alert.body, notANumber))
                << c.threshold << ": " << f.alert.title << " — " << f.alert.body;
        }
        EXPECT_EQ(kinds, c.fires) << c.threshold;
    }
}
