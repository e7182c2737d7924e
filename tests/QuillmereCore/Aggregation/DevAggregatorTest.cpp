/*
 * Checks how process snapshots and their listening ports are condensed into three lists:
 * development servers, projects and AI workloads. The current time, the ports and the activity
 * readings are all supplied by the tests, so expected values can be written out exactly. Two port
 * rules differ and must not be mixed up: a development server needs a TCP port on the wildcard or
 * a loopback address, while projects and AI workloads count TCP ports on any address. The lists
 * are sorted, and entries that tie keep the order of the input.
 */
#include <gtest/gtest.h>

#include "Aggregation/DevAggregator.h"
#include "Utilities/Formatters.h"

using namespace quillmere;
using namespace quillmere::Aggregator;

namespace {

// Passed as the current time and also used to derive start times, so an uptime is an exact
// difference: a process built with uptime 500 starts at kNow - 500 and must report 500 again.
constexpr Date kNow = 1'800'000'000;

// The default uptime of 100 is far below the idle threshold of 7200 used in these tests, so a
// process is young unless a case says otherwise. Passing nullopt leaves the start time out, which
// disqualifies the process as a server.
ProcessSnapshot devProcess(int32_t pid, std::optional<double> uptime = 100, std::string kind = "Vite") {
    return ProcessSnapshot{.pid = pid,
                           .name = "node",
                           .startTime = uptime ? std::optional<Date>(kNow - *uptime) : std::nullopt,
                           .isDevProcess = true,
                           .devKind = std::move(kind)};
}

// Loopback is the default because it satisfies the stricter address rule of development servers;
// cases about addresses override it.
ListeningPort tcp(int32_t pid, uint16_t port, std::string address = "127.0.0.1") {
    return ListeningPort{.port = port, .address = std::move(address), .proto = "TCP", .pid = pid};
}

// Ignores the pid, so several processes in one call share the same reading. The activity is
// captured by value, which lets the callable outlive the argument.
ActivityOf fixedActivity(ProcessActivity activity) {
    return [activity](int32_t) { return activity; };
}

// Keeps the order of the servers, so comparing the result checks the sorting as well as the
// membership.
std::vector<int32_t> pidsOf(const std::vector<DevServer>& servers) {
    std::vector<int32_t> out;
    for (const auto& s : servers) out.push_back(s.pid);
    return out;
}

} // namespace

// A server needs the development flag, a start time and a TCP port of its own pid on a wildcard or
// loopback address. Each case holds one process, so the result has one server or none.
TEST(DevServers, WhichProcessesServe) {
    struct Case {
        const char* what;
        ProcessSnapshot process;
        std::vector<ListeningPort> ports;
        std::vector<uint16_t> served; // empty: no server
    };
    // Differs from the other processes only in the flag and still carries the kind "Vite", which
    // shows that the flag decides and a kind alone is not enough.
    ProcessSnapshot plain = devProcess(1);
    plain.isDevProcess = false;
    const std::vector<Case> cases = {
        {"an interface address only", devProcess(1), {tcp(1, 3000, "192.168.1.20")}, {}},
        {"the wildcard", devProcess(1), {tcp(1, 3000, "*")}, {3000}},
        {"the IPv6 wildcard", devProcess(1), {tcp(1, 3000, "::")}, {3000}},
        {"loopback", devProcess(1), {tcp(1, 3000, "127.0.0.1")}, {3000}},
        {"localhost by name", devProcess(1), {tcp(1, 3000, "localhost:3000")}, {3000}},
        {"UDP", devProcess(1), {{.port = 3000, .address = "*", .proto = "UDP", .pid = 1}}, {}},
        {"another pid's port", devProcess(1), {tcp(2, 3000)}, {}},
        {"no start time", devProcess(1, std::nullopt), {tcp(1, 3000)}, {}},
        {"not a development process", plain, {tcp(1, 3000)}, {}},
        {"ports deduplicated and ascending", devProcess(1),
         {tcp(1, 24678), tcp(1, 3000), tcp(1, 3000, "::1"), tcp(1, 4000, "10.0.0.2")}, {3000, 24678}},
    };
    for (const auto& c : cases) {
        auto servers = devServers({c.process}, c.ports, 7200, fixedActivity({}), {}, kNow);
        if (c.served.empty()) {
            EXPECT_TRUE(servers.empty()) << c.what;
        } else {
            // The assertion has to stop the test here, since the next check reads the first
            // element.
            ASSERT_EQ(servers.size(), 1u) << c.what;
            EXPECT_EQ(servers[0].ports, c.served) << c.what;
        }
    }
}

// Compares a complete record, so a field that is lost or filled from the wrong source shows up
// even if no other test looks at it.
TEST(DevServers, RecordOfAServer) {
    ProcessSnapshot p = devProcess(42, 500);
    p.name = "vite";
    p.memory = 123'456;
    p.cpu = 0.25;
    p.projectKey = "/home/ada/shop";
    ProcessSnapshot unnamedKind = devProcess(43, 400);
    unnamedKind.devKind.reset();

    // Both processes get the same reading, active 5 seconds ago, which gives the text "working".
    // Neither is idle, so the older one leads: pid 42 with uptime 500 before pid 43 with 400.
    auto servers = devServers({p, unnamedKind}, {tcp(42, 5173), tcp(43, 8000)}, 7200,
                              fixedActivity({.sinceActive = 5, .observed = 400}), {}, kNow);
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0], (DevServer{.pid = 42,
                                     .name = "vite",
                                     .kind = "Vite",
                                     .ports = {5173},
                                     .memory = 123'456,
                                     .cpu = 0.25,
                                     .uptime = 500,
                                     .idleFor = std::nullopt,
                                     .isIdle = false,
                                     .activity = "working",
                                     .projectKey = "/home/ada/shop"}));
    EXPECT_EQ(servers[1].kind, "node") << "the name stands in for a missing kind";
}

// The verdict has two routes to idle, both closed to a process younger than the threshold. One is
// being quiet for at least the threshold. The other is being barely used over its life and quiet
// for at least 120 seconds. Quiet time runs from the last activity or, if none was seen, over the
// whole observed span.
TEST(DevServers, IdleVerdictAndActivityText) {
    using Formatters::duration;
    struct Case {
        double uptime;
        ProcessActivity activity;
        // Judged relative to uptime: 5 over 10000 averages 0.0005 and counts as barely used, while
        // 100 over 10000 averages 0.01 and does not.
        double lifetimeCPU;
        bool idle;
        // Built with the same formatter as the code under test, so these cases pin the wording
        // around a duration and not the format of the duration itself.
        std::string text;
        // Set only together with the idle verdict. It holds the time since the last activity, or
        // the observed span if there was none, as in the barely used case with 300.
        std::optional<double> idleFor;
    };
    // Neighbouring rows mark the limits. With no activity seen, an observed span of 119 still
    // reads "observing" and 120 reads "quiet"; with activity seen, 59.9 seconds ago is "working"
    // and 90 is "quiet". The second row has no lifetime CPU and 3600 quiet seconds, so only its
    // age below 7200 keeps it from being idle.
    const std::vector<Case> cases = {
        // Younger than the threshold: never idle, whatever the activity.
        {3600, {.sinceActive = 3500, .observed = 3600}, 0, false, "quiet " + duration(3500), {}},
        {3600, {.observed = 3600}, 0, false, "quiet " + duration(3600), {}},
        // Quiet for longer than the threshold.
        {10000, {.sinceActive = 8000, .observed = 10000}, 500, true, "idle " + duration(8000), 8000},
        // Never active and barely used: idle after two quiet minutes.
        {10000, {.observed = 300}, 5, true, "up " + duration(10000) + ", barely used", 300},
        {10000, {.observed = 119}, 5, false, "observing", {}},
        // Used a fair share over its life: not idle yet.
        {10000, {.observed = 300}, 100, false, "quiet " + duration(300), {}},
        // Barely used but active once: idle, measured from that activity.
        {10000, {.sinceActive = 200, .observed = 9000}, 5, true, "idle " + duration(200), 200},
        // Exactly at the threshold counts.
        {7200, {.sinceActive = 7200, .observed = 7200}, 500, true, "idle " + duration(7200), 7200},
        // Not idle: the activity texts.
        {500, {.observed = 30}, 0, false, "observing", {}},
        {500, {.sinceActive = 10, .observed = 400}, 0, false, "working", {}},
        {500, {.sinceActive = 59.9, .observed = 400}, 0, false, "working", {}},
        {500, {.sinceActive = 90, .observed = 400}, 0, false, "quiet " + duration(90), {}},
        {500, {.observed = 120}, 0, false, "quiet " + duration(120), {}},
    };
    for (const auto& c : cases) {
        // The process and its loopback port qualify in each case, so a failure points at the
        // verdict or the text and not at the selection.
        auto servers = devServers({devProcess(7, c.uptime)}, {tcp(7, 3000)}, 7200, fixedActivity(c.activity),
                                  {{7, c.lifetimeCPU}}, kNow);
        ASSERT_EQ(servers.size(), 1u);
        const auto& s = servers[0];
        const std::string label = "up " + std::to_string(c.uptime) + " text " + c.text;
        EXPECT_EQ(s.isIdle, c.idle) << label;
        EXPECT_EQ(s.activity, c.text) << label;
        EXPECT_EQ(s.idleFor, c.idleFor) << label;
    }
}

TEST(DevServers, MissingLifetimeCountsAsUnused) {
    // No lifetime figure (a restricted process): average 0, so barely used.
    auto servers = devServers({devProcess(7, 10000)}, {tcp(7, 3000)}, 7200, fixedActivity({.observed = 300}), {}, kNow);
    ASSERT_EQ(servers.size(), 1u);
    // The same uptime and observed span with a lifetime CPU of 100 is not idle in the table above,
    // so here the verdict rests on the empty map being read as zero.
    EXPECT_TRUE(servers[0].isIdle);
}

TEST(DevServers, IdleFirstThenOldest) {
    // pid: uptime, quiet time. 1 and 4 are idle; 2, 3 and 5 are working.
    const std::map<int32_t, std::pair<double, ProcessActivity>> rows = {
        {1, {8000, {.sinceActive = 7500, .observed = 8000}}},
        {2, {50000, {.sinceActive = 1, .observed = 50000}}},
        {3, {300, {.sinceActive = 1, .observed = 300}}},
        {4, {9000, {.sinceActive = 7300, .observed = 9000}}},
        {5, {300, {.sinceActive = 1, .observed = 300}}},
    };
    std::vector<ProcessSnapshot> processes;
    std::vector<ListeningPort> ports;
    // The map iterates by ascending pid, which fixes the process order as 1 to 5. The tie between
    // 3 and 5 depends on that order.
    for (const auto& [pid, row] : rows) {
        processes.push_back(devProcess(pid, row.first));
        ports.push_back(tcp(pid, static_cast<uint16_t>(3000 + pid)));
    }
    // Looks up each pid separately, unlike the fixed reading used elsewhere. It refers to the
    // local rows, so it must not be called after this test ends.
    auto activity = [&](int32_t pid) { return rows.at(pid).second; };
    // A lifetime CPU of 1000 over 8000 or 9000 is well above barely used, so 1 and 4 are idle
    // through the threshold alone.
    auto servers = devServers(processes, ports, 7200, activity, {{1, 1000}, {4, 1000}}, kNow);
    // Uptime, not quiet time, orders the idle group: 4 leads with 9000 against 8000, although 1
    // has been quiet longer (7500 against 7300). Pid 2 is the oldest at 50000 but still follows
    // both because it is working.
    EXPECT_EQ(pidsOf(servers), (std::vector<int32_t>{4, 1, 2, 3, 5})) << "equal uptimes keep the process order";
}

TEST(Projects, GroupsProcessesByProject) {
    // The constant CPU and disk rates make the sums count the members: three processes in the shop
    // give 1.5, 30 and 60.
    auto process = [](int32_t pid, std::optional<std::string> project, std::optional<std::string> kind, uint64_t memory,
                      std::optional<Date> start) {
        return ProcessSnapshot{.pid = pid,
                               .startTime = start,
                               .cpu = 0.5,
                               .memory = memory,
                               .diskReadRate = 10,
                               .diskWriteRate = 20,
                               .projectKey = std::move(project),
                               .devKind = std::move(kind)};
    };
    // The pids are deliberately out of order, since the result must list them ascending. Pid 11
    // has the largest memory but no project, so it must appear nowhere.
    std::vector<ProcessSnapshot> processes = {
        process(30, "/src/shop", "Vite", 100, 2000),
        process(10, "/src/shop", "Node", 100, 1000),
        process(20, "/src/blog", std::nullopt, 500, std::nullopt),
        process(11, std::nullopt, "Node", 9000, 1),
        process(12, "/src/shop", "Node", 100, std::nullopt),
    };
    // Only one member carries each network rate, so the totals show that unset rates add nothing
    // and do not make the sum unset.
    processes[0].netInRate = 5;
    processes[1].netOutRate = 7;
    const std::vector<ListeningPort> ports = {
        tcp(30, 5173, "192.168.1.20"), tcp(10, 5173), tcp(10, 3000, "*"),
        {.port = 5353, .address = "*", .proto = "UDP", .pid = 10},
    };
    // Pid 99 matches no process and must be left out of both projects. The other two keep their
    // order from this list, 10 before 30.
    const std::vector<DevServer> servers = {{.pid = 10, .name = "b"}, {.pid = 99}, {.pid = 30, .name = "a"}};
    auto name = [](const std::string& key) { return "name of " + key; };

    // The qualifier is needed because the new variable already hides the function of the same name
    // inside its own initializer.
    auto projects = Aggregator::projects(processes, ports, servers, name);
    ASSERT_EQ(projects.size(), 2u);

    // The blog's 500 bytes outweigh the shop's 300.
    const ProjectSnapshot& blog = projects[0];
    EXPECT_EQ(blog.key, "/src/blog");
    EXPECT_EQ(blog.pids, (std::vector<int32_t>{20}));
    EXPECT_TRUE(blog.kinds.empty());
    // With no known start among its members the project has none either; the shop ignores its one
    // missing start and takes the smaller of 2000 and 1000.
    EXPECT_EQ(blog.oldestStart, std::nullopt);
    EXPECT_EQ(blog.netInRate, 0);
    EXPECT_EQ(blog.netOutRate, 0);
    EXPECT_TRUE(blog.servers.empty());

    const ProjectSnapshot& shop = projects[1];
    EXPECT_EQ(shop, (ProjectSnapshot{.key = "/src/shop",
                                     .name = "name of /src/shop",
                                     .rootPath = "/src/shop",
                                     .pids = {10, 12, 30},
                                     .ports = {3000, 5173}, // any address; UDP not counted
                                     .kinds = {"Node", "Vite"},
                                     .cpu = 1.5,
                                     .memory = 300,
                                     .diskReadRate = 30,
                                     .diskWriteRate = 60,
                                     .netInRate = 5,
                                     .netOutRate = 7,
                                     .servers = {servers[0], servers[2]},
                                     .oldestStart = 1000}));
}

// The tied keys are given as "/b" then "/a", so a tie broken alphabetically would fail here.
TEST(Projects, EqualMemoryKeepsFirstAppearance) {
    std::vector<ProcessSnapshot> processes = {
        {.pid = 1, .memory = 10, .projectKey = "/b"},
        {.pid = 2, .memory = 10, .projectKey = "/a"},
        {.pid = 3, .memory = 30, .projectKey = "/c"},
    };
    auto projects = Aggregator::projects(processes, {}, {}, [](const std::string& k) { return k; });
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0].key, "/c");
    EXPECT_EQ(projects[1].key, "/b");
    EXPECT_EQ(projects[2].key, "/a");
}

// There are two ways in. A process recognized by its executable or arguments counts at any size.
// One known only through its application key must also show a sign of work: more than 200 MiB of
// memory, a TCP listener, or a GPU share above 0.05.
TEST(AIWorkloads, WhichProcessesCount) {
    const std::string studio = "/home/ada/.local/share/applications/lm studio.desktop";
    auto bundled = [&](int32_t pid, uint64_t memory) {
        return ProcessSnapshot{.pid = pid, .name = "Helper", .memory = memory, .appKey = studio};
    };
    struct Case {
        const char* what;
        ProcessSnapshot process;
        std::vector<ListeningPort> ports;
        std::optional<std::string> runtime; // absent: no workload
    };
    // Memory of 100'000'000 is below the 200 MiB limit (200 * 1024 * 1024 = 209'715'200), so in
    // these two processes the GPU share alone decides. The limit is strict: 0.06 passes and 0.05
    // does not.
    ProcessSnapshot gpuHeavy = bundled(1, 100'000'000);
    gpuHeavy.gpu = 0.06;
    ProcessSnapshot gpuLight = bundled(1, 100'000'000);
    gpuLight.gpu = 0.05;
    const std::vector<Case> cases = {
        {"a small idle bundle process", bundled(1, 100'000'000), {}, std::nullopt},
        {"a large bundle process", bundled(1, 300'000'000), {}, "LM Studio"},
        {"just over 200 MiB", bundled(1, 209'715'201), {}, "LM Studio"},
        {"exactly 200 MiB", bundled(1, 209'715'200), {}, std::nullopt},
        {"a listener on any address", bundled(1, 100'000'000), {tcp(1, 1234, "10.0.0.5")}, "LM Studio"},
        {"a UDP socket is no listener", bundled(1, 100'000'000),
         {{.port = 1234, .address = "*", .proto = "UDP", .pid = 1}}, std::nullopt},
        {"a GPU share", gpuHeavy, {}, "LM Studio"},
        {"a GPU share of exactly 0.05", gpuLight, {}, std::nullopt},
        {"an AI runtime by its executable, small and idle",
         {.pid = 1, .name = "ollama", .path = "/usr/local/bin/ollama", .memory = 1}, {}, "Ollama"},
        {"an AI runtime by its arguments (runs of spaces kept)",
         {.pid = 1, .name = "python3", .path = "/usr/bin/python3", .commandLine = "python3  -m mlx_lm.server"}, {},
         "MLX"},
        {"a key that is not a path", {.pid = 1, .name = "x", .memory = 900'000'000, .appKey = "exe:ollama-ish"}, {},
         std::nullopt},
        {"an ordinary large process", {.pid = 1, .name = "firefox", .memory = 900'000'000, .appKey = "/usr/share/applications/firefox.desktop"}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto workloads = aiWorkloads({c.process}, {}, c.ports, {}, kNow);
        if (!c.runtime) {
            EXPECT_TRUE(workloads.empty()) << c.what;
        } else {
            ASSERT_EQ(workloads.size(), 1u) << c.what;
            EXPECT_EQ(workloads[0].runtime, *c.runtime) << c.what;
        }
    }
}

// Covers what is attached to a workload and how the list is sorted, using one fully described
// process and two sparse ones.
TEST(AIWorkloads, ModelsPortsAndOrder) {
    std::vector<ProcessSnapshot> processes = {
        {.pid = 5, .name = "ollama", .path = "/usr/bin/ollama", .startTime = kNow - 60, .cpu = 0.1, .memory = 1000,
         .gpu = 0.4, .projectKey = "/src/ai"},
        {.pid = 6, .name = "llama-server", .memory = 5000},
        {.pid = 7, .name = "ollama", .memory = 1000},
    };
    // The entry for pid 99 has no process and must not create a workload. The model memory of pid
    // 5 does not affect the order either: 4'000'000'000 there still sorts behind pid 6 with 5000
    // of process memory.
    const AIModelMap models = {{5, LoadedModels{{"llama3.1:8b"}, 4'000'000'000ull}}, {99, LoadedModels{{"x"}}}};
    auto workloads = aiWorkloads(processes, {}, {tcp(5, 11434, "::1"), tcp(5, 11434), tcp(5, 80, "10.0.0.1")}, models, kNow);

    ASSERT_EQ(workloads.size(), 3u);
    EXPECT_EQ(workloads[0].pid, 6) << "largest memory first";
    EXPECT_EQ(workloads[0].runtime, "llama.cpp");
    EXPECT_TRUE(workloads[0].models.empty());
    EXPECT_EQ(workloads[0].modelMemory, std::nullopt);
    EXPECT_EQ(workloads[0].uptime, std::nullopt);

    // Port 11434 is bound on two loopback addresses and listed once, and 80 counts despite its
    // interface address. The uptime of 60 is kNow minus the start time.
    EXPECT_EQ(workloads[1], (AIWorkload{.pid = 5,
                                        .runtime = "Ollama",
                                        .processName = "ollama",
                                        .models = {"llama3.1:8b"},
                                        .modelMemory = 4'000'000'000ull,
                                        .cpu = 0.1,
                                        .gpu = 0.4,
                                        .memory = 1000,
                                        .ports = {80, 11434},
                                        .uptime = 60,
                                        .projectKey = "/src/ai"}));
    EXPECT_EQ(workloads[2].pid, 7) << "equal memory keeps the process order";
}
