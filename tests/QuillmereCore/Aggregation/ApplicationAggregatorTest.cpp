/*
 * Checks how process snapshots are folded into one application entry per appKey: which figures are
 * summed, when an optional figure is absent instead of 0, and how the main process is picked. The
 * tests build process lists by hand and pass them to Aggregator::applications with a name cache, a
 * map from application keys to running pids, and two flags that say whether network and GPU use
 * were measured. Results are looked up by key or, where the order matters, by position.
 */
#include <gtest/gtest.h>

#include "Aggregation/ApplicationAggregator.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// Fields not set here keep their defaults, so a test states just the figures it is about. Without
// a start argument the process has no start time at all.
ProcessSnapshot process(int32_t pid, std::string key, uint64_t memory = 0, std::optional<Date> start = std::nullopt) {
    return {.pid = pid, .startTime = start, .memory = memory, .appKey = std::move(key)};
}

// Returns a reference into the given vector, which must therefore outlive it. A missing key marks
// the test as failed and hands back an empty snapshot, so the caller's remaining checks still run.
const ApplicationSnapshot& app(const std::vector<ApplicationSnapshot>& apps, const std::string& key) {
    for (const auto& a : apps)
        if (a.key == key) return a;
    static const ApplicationSnapshot none;
    ADD_FAILURE() << "no application " << key;
    return none;
}

} // namespace

TEST(ApplicationAggregator, SumsEachKeysProcesses) {
    test::TempDir share;
    const std::string maps = share.write("applications/org.gnome.Maps.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Maps\nExec=gnome-maps\n");
    BundleInfoCache bundles("C");
    // Pid 30 stands before 20 and x before vim, although the result must list pids in ascending
    // order and applications by falling memory.
    std::vector<ProcessSnapshot> processes{process(30, maps, 300, 50), process(20, maps, 100, 40),
                                           process(5, "system", 10), process(6, "/System/Library/x", 1),
                                           process(7, "exe:vim", 2)};
    processes[0].cpu = 0.5;
    processes[1].cpu = 0.25;
    processes[0].diskReadRate = 10;
    processes[1].diskWriteRate = 20;
    processes[0].threads = 3;
    processes[1].isRestricted = true;

    EXPECT_TRUE(Aggregator::applications({}, bundles, {}, true, true).empty());

    auto apps = Aggregator::applications(processes, bundles, {}, false, true);
    ASSERT_EQ(apps.size(), 4u);
    // Memory is 300 + 100 = 400, and the start is the earlier of 50 and 40, which also makes pid
    // 20 the main one. gpu is present as 0 because it was measured; the network rates are not
    // named here and so must be absent.
    EXPECT_EQ(apps[0], (ApplicationSnapshot{.key = maps,
                                            .name = "Maps",
                                            .bundleID = "org.gnome.Maps",
                                            .bundlePath = maps,
                                            .pids = {20, 30},
                                            .cpu = 0.75,
                                            .memory = 400,
                                            .diskReadRate = 10,
                                            .diskWriteRate = 20,
                                            .gpu = 0,
                                            .threads = 3,
                                            .startTime = 40,
                                            .hasRestricted = true,
                                            .mainPID = 20}));

    // A key that is a path doubles as the bundle path, while system and exe: keys have none.
    struct Case { std::string key; std::string name; std::optional<std::string> bundlePath; bool isSystem; };
    for (const auto& c : std::vector<Case>{{"system", "Linux System", std::nullopt, true},
                                           {"/System/Library/x", "x", "/System/Library/x", true},
                                           {"exe:vim", "vim", std::nullopt, false}}) {
        const auto& a = app(apps, c.key);
        EXPECT_EQ(a.name, c.name) << c.key;
        EXPECT_EQ(a.bundlePath, c.bundlePath) << c.key;
        EXPECT_EQ(a.isSystem, c.isSystem) << c.key;
        EXPECT_EQ(a.threads, 0) << c.key;
        EXPECT_FALSE(a.startTime) << c.key;
        EXPECT_FALSE(a.isRunningApp) << c.key;
    }

    std::vector<uint64_t> memory;
    for (const auto& a : apps) memory.push_back(a.memory);
    EXPECT_EQ(memory, (std::vector<uint64_t>{400, 10, 2, 1})) << "largest memory first";
}

TEST(ApplicationAggregator, OptionalFiguresAndAvailability) {
    BundleInfoCache bundles("C");
    std::vector<ProcessSnapshot> processes{process(1, "exe:a"), process(2, "exe:a"), process(3, "exe:b"),
                                           process(4, "exe:c")};
    processes[0].netInRate = 100;
    processes[1].netOutRate = 5;
    processes[0].gpu = 0.25;
    processes[1].gpu = 0.5;
    // A present 0, unlike the missing power of exe:a: the sum must keep the two apart.
    processes[2].powerW = 0.0;

    auto measured = Aggregator::applications(processes, bundles, {}, true, true);
    EXPECT_EQ(app(measured, "exe:a").netInRate, 100);
    EXPECT_EQ(app(measured, "exe:a").netOutRate, 5);
    EXPECT_EQ(app(measured, "exe:a").gpu, 0.75);
    EXPECT_EQ(app(measured, "exe:b").netInRate, 0) << "measured and silent is 0";
    EXPECT_EQ(app(measured, "exe:b").gpu, 0);
    EXPECT_EQ(app(measured, "exe:b").powerW, 0.0) << "one process with 0 W gives a present 0";
    EXPECT_FALSE(app(measured, "exe:a").powerW) << "no process with a power figure";

    // The same processes with both flags off: the rates and GPU shares they still carry must be
    // dropped.
    auto unmeasured = Aggregator::applications(processes, bundles, {}, false, false);
    EXPECT_FALSE(app(unmeasured, "exe:a").netInRate) << "not measured: absent whatever the processes carry";
    EXPECT_FALSE(app(unmeasured, "exe:a").netOutRate);
    EXPECT_FALSE(app(unmeasured, "exe:a").gpu);
}

TEST(ApplicationAggregator, MainProcess) {
    BundleInfoCache bundles("C");
    struct Case {
        std::string what;
        std::vector<ProcessSnapshot> processes;
        // Pids of running applications by key; an entry for the group's own key wins over any
        // start time.
        std::map<std::string, int32_t> running;
        int32_t mainPID;
    };
    for (const auto& c : std::vector<Case>{
             {"earliest start", {process(1, "exe:a", 0, 30), process(2, "exe:a", 0, 10), process(3, "exe:a", 0, 20)},
              {}, 2},
             {"no start never wins", {process(1, "exe:a"), process(2, "exe:a", 0, 99)}, {}, 2},
             {"a tie keeps the first", {process(4, "exe:a", 0, 10), process(3, "exe:a", 0, 10)}, {}, 4},
             {"none has a start", {process(9, "exe:a"), process(8, "exe:a")}, {}, 9},
             {"the desktop's pid, even outside the group", {process(1, "exe:a", 0, 1)}, {{"exe:a", 999}}, 999},
             {"another app's entry", {process(1, "exe:a", 0, 1)}, {{"exe:b", 999}}, 1}}) {
        auto apps = Aggregator::applications(c.processes, bundles, c.running, false, true);
        ASSERT_EQ(apps.size(), 1u) << c.what;
        EXPECT_EQ(apps[0].mainPID, c.mainPID) << c.what;
        EXPECT_EQ(apps[0].isRunningApp, c.running.contains("exe:a")) << c.what;
    }
}
