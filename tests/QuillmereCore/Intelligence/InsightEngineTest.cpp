/*
 * Checks the rules that turn a system snapshot, plus a context of values measured over time, into
 * a list of short insights. Each test starts from quiet(), a snapshot on which no rule fires,
 * raises one condition and looks up the resulting insight by its id, so other rules can't disturb
 * it. Pressure duration, battery drain and folder growth come in through InsightContext; the other
 * rules read the snapshot. Case tables pair a value exactly on a limit with one just past it. The
 * last test fires four rules together to fix the order of the list.
 */
#include <gtest/gtest.h>

#include "Intelligence/InsightEngine.h"

using namespace quillmere;
using Level = Insight::Level;

namespace {

// 2^30 bytes, the unit behind memory and swap texts. Disk and folder sizes are counted in decimal
// units instead.
constexpr uint64_t kGiB = 1073741824ull;

// The single pid is why the evidence says "1 processes". Leaving powerW out means that no power
// was measured for the app, which is not the same as 0 W.
ApplicationSnapshot app(std::string key, std::string name, uint64_t memory, std::optional<double> powerW = std::nullopt) {
    return {.key = std::move(key), .name = std::move(name), .pids = {7}, .memory = memory, .powerW = powerW};
}

// Nothing here reaches a limit: half the disk is free, no swap is set and no application is
// listed. A rule that fires in a test is therefore caused by what that test changed.
SystemSnapshot quiet() {
    SystemSnapshot s;
    s.memory = {.total = 16 * kGiB, .compressed = kGiB / 2, .used = 4 * kGiB, .availablePercent = 60};
    s.disk.volumes = {{.name = "Startup Disk", .mountPoint = "/", .total = 100'000'000'000,
                       .available = 50'000'000'000, .isRoot = true}};
    return s;
}

// Returns a copy of the first insight with this id, or nothing if the rule stayed silent, so a
// result can be compared directly with an optional expectation.
std::optional<Insight> find(const std::vector<Insight>& list, std::string_view id) {
    for (const auto& i : list)
        if (i.id == id) return i;
    return std::nullopt;
}

} // namespace

TEST(InsightEngine, NothingNotableGivesNothing) {
    EXPECT_TRUE(InsightEngine::insights(quiet(), {}).empty());
    EXPECT_TRUE(InsightEngine::insights(SystemSnapshot{}, {}).empty()) << "an empty snapshot is quiet too";
    EXPECT_EQ(insightLevelFromRaw(2), Level::warning);
    EXPECT_FALSE(insightLevelFromRaw(3));
}

TEST(InsightEngine, ApplicationMemoryShare) {
    // The "system" entry is neither named nor counted: its 50 GiB is ignored, the rest add up to
    // 10,000,000,000 bytes and top's 3,000,000,000 is 30%. That share is info, while 50% is a
    // notice. The leading app must hold more than 1 GiB, so kGiB alone is silent and one byte more
    // fires. Of two equal apps, the first listed is named.
    struct Case { std::vector<ApplicationSnapshot> apps; std::optional<Insight> expected; };
    // 3,000,000,000 / 2^30 is 2.79 and 10,000,000,000 / 2^30 is 9.31.
    const std::string others = "2.79 GB across 1 processes, out of 9.31 GB used by all apps.";
    for (const auto& c : std::vector<Case>{
             {{app("exe:big", "big", kGiB)}, std::nullopt},
             {{app("exe:big", "big", kGiB + 1)},
              Insight{.id = "mem-share", .level = Level::notice, .symbol = "memorychip",
                      .title = "big is responsible for 100% of application memory",
                      .evidence = "1.00 GB across 1 processes, out of 1.00 GB used by all apps.", .appKey = "exe:big",
                      .destination = "memory"}},
             {{app("system", "Linux System", 50 * kGiB), app("exe:a", "a", 2'500'000'000),
               app("exe:top", "top", 3'000'000'000), app("exe:b", "b", 2'500'000'000), app("exe:c", "c", 2'000'000'000)},
              Insight{.id = "mem-share", .level = Level::info, .symbol = "memorychip",
                      .title = "top is responsible for 30% of application memory", .evidence = others,
                      .appKey = "exe:top", .destination = "memory"}},
             {{app("exe:first", "first", 5'000'000'000), app("exe:second", "second", 5'000'000'000)},
              Insight{.id = "mem-share", .level = Level::notice, .symbol = "memorychip",
                      .title = "first is responsible for 50% of application memory",
                      .evidence = "4.66 GB across 1 processes, out of 9.31 GB used by all apps.", .appKey = "exe:first",
                      .destination = "memory"}},
             {{app("system", "Linux System", 40 * kGiB)}, std::nullopt}}) {
        auto s = quiet();
        s.applications = c.apps;
        EXPECT_EQ(find(InsightEngine::insights(s, {}), "mem-share"), c.expected) << c.apps.back().name;
    }
}

TEST(InsightEngine, SustainedPressure) {
    // The limit is inclusive: 60 seconds fires and 59.9 does not.
    for (auto [seconds, fires] : std::vector<std::pair<std::optional<double>, bool>>{
             {60, true}, {59.9, false}, {std::nullopt, false}}) {
        auto s = quiet();
        // The level is raised in all three cases, including those that stay silent, so it is the
        // duration from the context that decides. Without one, nothing is reported however high
        // the level is.
        s.memory->pressure = MemoryPressure::warning;
        InsightContext context;
        context.pressureElevatedFor = seconds;
        auto found = find(InsightEngine::insights(s, context), "pressure");
        ASSERT_EQ(found.has_value(), fires) << seconds.value_or(-1);
        if (!found) continue;
        EXPECT_EQ(found->title, "Your computer has been under elevated memory pressure for 1 min");
        EXPECT_EQ(found->evidence, "Memory pressure 40%, 512 MB compressed, 0 B swap.");
        EXPECT_EQ(found->level, Level::warning);
    }
}

TEST(InsightEngine, SwapInUse) {
    // 1 GiB of swap is not enough, 4 GiB is info and one byte more is a notice. The last two round
    // to the same title, so the level is what tells them apart.
    struct Case { uint64_t swap; std::optional<Level> level; std::string title; };
    for (const auto& c : std::vector<Case>{{kGiB, std::nullopt, ""},
                                           {4 * kGiB, Level::info, "Linux is using 4.00 GB of swap"},
                                           {4 * kGiB + 1, Level::notice, "Linux is using 4.00 GB of swap"}}) {
        auto s = quiet();
        s.memory->swapUsed = c.swap;
        // The rate is cut to whole pages, so 12.7 reads 12. It appears in the evidence and does
        // not affect the level.
        s.memory->swapOutRate = 12.7;
        auto found = find(InsightEngine::insights(s, {}), "swap");
        ASSERT_EQ(found.has_value(), c.level.has_value()) << c.swap;
        if (!found) continue;
        EXPECT_EQ(found->level, *c.level);
        EXPECT_EQ(found->title, c.title);
        EXPECT_EQ(found->evidence, "Swap means memory contents were written to disk because RAM ran short. "
                                   "Swap-outs right now: 12 pages/s.");
    }
}

TEST(InsightEngine, ContainerVirtualMachine) {
    // Only the state matters to this rule: "running" containers are counted, and an exited one is
    // not.
    auto container = [](std::string state) { return DockerContainer{.state = std::move(state)}; };
    struct Case { std::optional<DockerStatus> docker; std::string evidence; };
    for (const auto& c : std::vector<Case>{
             {DockerStatus{.reachable = true, .containers = {container("running"), container("exited")}},
              "1 running container. The VM keeps its memory even when containers are idle."},
             {DockerStatus{.reachable = true, .containers = {container("running"), container("running")}},
              "2 running containers. The VM keeps its memory even when containers are idle."},
             {DockerStatus{.reachable = true}, "0 running containers. The VM keeps its memory even when containers are idle."},
             {std::nullopt, "The Docker VM keeps its memory reserved even when containers are idle."}}) {
        auto s = quiet();
        // Container tools are recognised by name and added together: 1 GiB plus 0.5 GiB makes the
        // 1.50 GB in the title, and the editor is left out. The insight points to one of them,
        // exe:dockerd.
        s.applications = {app("exe:editor", "editor", kGiB), app("exe:dockerd", "Docker Desktop", kGiB),
                          app("exe:orb", "OrbStack Helper", kGiB / 2)};
        // With a status, the evidence counts containers, even when there are 0. Without one, a
        // general sentence is used, since the number is not known.
        s.docker = c.docker;
        auto found = find(InsightEngine::insights(s, {}), "docker");
        ASSERT_TRUE(found) << c.evidence;
        EXPECT_EQ(found->title, "Docker is using 1.50 GB of memory");
        EXPECT_EQ(found->evidence, c.evidence);
        EXPECT_EQ(found->appKey, "exe:dockerd");
        EXPECT_EQ(found->level, Level::info);
    }
    auto s = quiet();
    s.applications = {app("exe:dockerd", "docker", kGiB)};
    EXPECT_FALSE(find(InsightEngine::insights(s, {}), "docker")) << "exactly 1 GiB is not enough";
    // The same lower-case "docker" entry now fires, so its silence above was due to its size and
    // not its name. Past 4 GiB the level rises from info to notice.
    s.applications[0].memory = 4 * kGiB + 1;
    EXPECT_EQ(find(InsightEngine::insights(s, {}), "docker")->level, Level::notice);
}

TEST(InsightEngine, DevelopmentServers) {
    // Both servers carry the same activity text whatever idle says, so the idle rule has to go by
    // isIdle. 120 * 1048576 bytes reads "120 MB".
    auto server = [](int32_t pid, std::string kind, std::vector<uint16_t> ports, double uptime, bool idle) {
        return DevServer{.pid = pid, .kind = std::move(kind), .ports = std::move(ports), .memory = 120 * 1048576ull,
                         .uptime = uptime, .isIdle = idle, .activity = "idle for 3h"};
    };
    auto s = quiet();
    // Equal uptimes of exactly 86,400 seconds test the limit and the tie at once. Just the first
    // server is idle, so the second one's port 3000 must stay out of the idle evidence.
    s.devServers = {server(1, "Vite", {5173, 5174}, 86400, true), server(2, "Rails", {3000}, 86400, false)};
    auto list = InsightEngine::insights(s, {});
    auto longest = find(list, "long-server");
    ASSERT_TRUE(longest) << "exactly a day fires";
    EXPECT_EQ(longest->title, "A development server has been running for 1 days");
    EXPECT_EQ(longest->evidence, "Vite on port 5173, 5174, idle for 3h, 120 MB.") << "the first of equal uptimes";
    auto idle = find(list, "idle-servers");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->title, "1 dev server looks idle");
    EXPECT_EQ(idle->evidence, "Together they hold 120 MB and ports 5173, 5174.");

    // One second short of a day silences the long-running rule, and the other server is far below
    // it. Idleness doesn't depend on uptime: a server up for 600 seconds still counts.
    s.devServers[0].uptime = 86399;
    s.devServers[1] = server(2, "Rails", {3000}, 600, true);
    list = InsightEngine::insights(s, {});
    EXPECT_FALSE(find(list, "long-server"));
    EXPECT_EQ(find(list, "idle-servers")->title, "2 dev servers look idle");
    // Memory is summed, 120 + 120, and ports are joined in server order and not sorted by number.
    EXPECT_EQ(find(list, "idle-servers")->evidence, "Together they hold 240 MB and ports 5173, 5174, 3000.");
}

TEST(InsightEngine, BatteryDrainAgainstTheWeek) {
    // The current drain must be more than 1.5 times the typical one: 12 against 8 is exactly that
    // and stays silent, 12.1 fires. A ratio is not enough by itself, since 8 against 1 is too slow
    // a drain to report. A typical value of 0 gives nothing to compare with, and either value
    // missing silences the rule.
    struct Case { std::optional<double> current, typical; bool fires; };
    for (const auto& c : std::vector<Case>{{12, 8, false}, {12.1, 8, true}, {20, 0, false}, {8, 1, false},
                                           {std::nullopt, 1, false}, {20, std::nullopt, false}}) {
        InsightContext context;
        context.currentDrainPerHour = c.current;
        context.typicalDrainPerHour = c.typical;
        auto found = find(InsightEngine::insights(quiet(), context), "drain");
        EXPECT_EQ(found.has_value(), c.fires) << c.current.value_or(-1) << " vs " << c.typical.value_or(-1);
        if (found) {
            EXPECT_EQ(found->title, "Your battery is draining faster than usual");
            // 12.1 is shown as a whole number, so the text reads 12%.
            EXPECT_EQ(found->evidence, "12% per hour now, versus 8% per hour on battery over the past week.");
        }
    }
}

TEST(InsightEngine, PowerShare) {
    // Unlike the memory share, the system entry counts towards the total here but is still not
    // named: player draws 2 W of 5 W, which is 40%, although the system draws more. An app without
    // a power value can't be named, and a total of 0.5 W is too little to report even though one
    // app has 60% of it. Equal apps go to the first listed.
    struct Case { std::vector<ApplicationSnapshot> apps; std::optional<std::string> title; };
    for (const auto& c : std::vector<Case>{
             {{app("exe:a", "a", 0, 0.3), app("exe:b", "b", 0, 0.2)}, std::nullopt}, // 0.5 W in all
             {{app("system", "Linux System", 0, 3.0), app("exe:player", "player", 0, 2.0)}, "player is drawing 40% of app power"},
             {{app("system", "Linux System", 0, 5.0), app("exe:quiet", "quiet", 0)}, std::nullopt},
             {{app("exe:a", "a", 0, 3.0), app("exe:b", "b", 0, 3.0)}, "a is drawing 50% of app power"}}) {
        auto s = quiet();
        s.applications = c.apps;
        auto found = find(InsightEngine::insights(s, {}), "power-share");
        ASSERT_EQ(found.has_value(), c.title.has_value()) << c.apps.back().name;
        if (found) {
            EXPECT_EQ(found->title, *c.title);
        }
    }
    auto s = quiet();
    s.applications = {app("system", "Linux System", 0, 3.0), app("exe:player", "player", 0, 2.0)};
    auto found = find(InsightEngine::insights(s, {}), "power-share");
    EXPECT_EQ(found->evidence, "2.00 W of 5.00 W measured across all apps right now.");
    EXPECT_EQ(found->appKey, "exe:player");
}

TEST(InsightEngine, FolderGrowth) {
    InsightContext context;
    // Growth must exceed 1,000,000,000 bytes, so Videos, exactly on the limit, is dropped and
    // .cache, one byte over, is kept. The path is part of the id, which lets several folders be
    // reported side by side.
    context.storageGrowth = {
        {.path = "/home/u/Videos", .name = "Videos", .bytes = 1'000'000'000, .since = 1'772'000'000},
        {.path = "/home/u/Downloads", .name = "Downloads", .bytes = 2'500'000'000, .since = 1'772'000'000,
         .sinceText = "25 Feb 2026"},
        {.path = "/home/u/.cache", .name = ".cache", .bytes = 1'000'000'001, .since = 1'772'000'000},
    };
    auto list = InsightEngine::insights(quiet(), context);
    ASSERT_EQ(list.size(), 2u);
    // The caller's sinceText goes into the title as it stands. Where it is empty, as for .cache,
    // the date is worked out from since and written as year-month-day.
    EXPECT_EQ(list[0], (Insight{.id = "storage-/home/u/Downloads", .level = Level::info,
                                .symbol = "externaldrive.badge.plus", .title = "Downloads grew by 2.5 GB since 25 Feb 2026",
                                .evidence = "/home/u/Downloads", .destination = "storage"}));
    EXPECT_EQ(list[1].id, "storage-/home/u/.cache");
    EXPECT_EQ(list[1].title, ".cache grew by 1 GB since 2026-02-25") << "without a date text from the caller";
}

TEST(InsightEngine, StartupDiskNearlyFull) {
    // The share decides here, not the bytes: 999 GB free of 10 TB is 9.99% and fires, while
    // exactly 10% does not. A total of 0 gives no share and stays silent.
    struct Case { uint64_t total, available; std::optional<std::string> title; };
    for (const auto& c : std::vector<Case>{{100'000'000'000, 10'000'000'000, std::nullopt},
                                           {100'000'000'000, 9'990'000'000, "Startup Disk has 9.99 GB free"},
                                           {10'000'000'000'000, 999'000'000'000, "Startup Disk has 999 GB free"},
                                           {0, 0, std::nullopt}}) {
        auto s = quiet();
        s.disk.volumes[0].total = c.total;
        s.disk.volumes[0].available = c.available;
        auto found = find(InsightEngine::insights(s, {}), "disk-low");
        ASSERT_EQ(found.has_value(), c.title.has_value()) << c.available;
        if (found) {
            EXPECT_EQ(found->title, *c.title);
        }
    }
    auto s = quiet();
    s.disk.volumes[0].available = 9'990'000'000;
    // 9.99% is cut to 9%, so the evidence can't show 10% for a disk that is below the limit.
    EXPECT_EQ(find(InsightEngine::insights(s, {}), "disk-low")->evidence,
              "9% of 100 GB. Linux needs free space for swap, updates and caches.");
}

TEST(InsightEngine, LocalModels) {
    auto s = quiet();
    // A runtime with no model loaded is skipped, whatever memory it holds. One model is named in
    // the title, several are counted. The id is built from the pid, so the two Ollama processes
    // could not be confused.
    s.aiWorkloads = {
        {.pid = 10, .runtime = "Ollama", .models = {}, .memory = kGiB},
        {.pid = 11, .runtime = "Ollama", .models = {"llama3"}, .memory = 2 * kGiB},
        {.pid = 12, .runtime = "LM Studio", .models = {"a", "b", "c"}, .modelMemory = 6 * kGiB, .memory = 7 * kGiB},
    };
    auto list = InsightEngine::insights(s, {});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (Insight{.id = "ai-11", .level = Level::info, .symbol = "brain", .title = "Ollama has llama3 loaded",
                                .evidence = "Process memory 2.00 GB.", .destination = "ai"}));
    EXPECT_EQ(list[1].title, "LM Studio has 3 models loaded");
    // Model memory is added to the sentence when it is known; the Ollama entry above has none and
    // ends after the process memory.
    EXPECT_EQ(list[1].evidence, "Process memory 7.00 GB, model memory 6.00 GB.");
}

TEST(InsightEngine, ThermalPressure) {
    // The thermal state decides: 99 °C without a state reports nothing, and fair is too mild.
    // Serious and critical fire even when the temperature is missing, which the evidence then
    // words as "Unavailable". Fans are mentioned when there are some, with 3000.6 cut to 3000.
    struct Case { std::optional<ThermalLevel> state; std::optional<double> temperature; std::vector<FanReading> fans;
                  std::optional<std::string> title, evidence; };
    for (const auto& c : std::vector<Case>{
             {std::nullopt, 99, {}, std::nullopt, std::nullopt}, // no thermal zone: no pressure to report
             {ThermalLevel::fair, 80, {}, std::nullopt, std::nullopt},
             {ThermalLevel::serious, 91, {{.rpm = 3000.6}}, "Linux reports serious thermal pressure", "CPU 91 °C, fans 3000 rpm."},
             {ThermalLevel::critical, std::nullopt, {}, "Linux reports critical thermal pressure", "CPU Unavailable."}}) {
        auto s = quiet();
        s.thermal = {.state = c.state, .cpuTemperature = c.temperature, .fans = c.fans};
        auto found = find(InsightEngine::insights(s, {}), "thermal");
        ASSERT_EQ(found.has_value(), c.title.has_value());
        if (!found) continue;
        EXPECT_EQ(found->title, *c.title);
        EXPECT_EQ(found->evidence, *c.evidence);
        EXPECT_EQ(found->level, Level::warning);
    }
}

TEST(InsightEngine, MostSeriousFirstKeepingRuleOrder) {
    // Four rules fire at three levels. Warnings come first, then the notice, then info.
    auto s = quiet();
    s.applications = {app("exe:top", "top", 3'000'000'000), app("exe:b", "b", 2'500'000'000),
                      app("exe:c", "c", 2'500'000'000), app("exe:d", "d", 2'000'000'000)}; // share 0.3: info
    s.memory->swapUsed = 5 * kGiB;                  // notice
    s.disk.volumes[0].available = 5'000'000'000;    // warning
    InsightContext context;
    // The memory pressure level is left as quiet() has it; the duration alone makes the rule fire.
    context.pressureElevatedFor = 300; // warning
    std::vector<std::string> ids;
    for (const auto& i : InsightEngine::insights(s, context)) ids.push_back(i.id);
    // Pressure and disk-low are both warnings, so their places follow the order of the rules.
    // Sorting that did not keep equal items in order could swap them.
    EXPECT_EQ(ids, (std::vector<std::string>{"pressure", "disk-low", "swap", "mem-share"}));
}
