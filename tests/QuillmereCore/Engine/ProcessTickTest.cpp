/*
 * Drives ProcessTick tick by tick, mostly over a fake /proc whose processes, sockets and tool
 * answers are set up by the test, and in two tests over the live system. Rig.run() builds a frame
 * for a given second, lets a Cadence that lives as long as the rig decide what is due, notes when
 * each key came due, and returns the snapshot that read() filled. The tick keeps state between
 * runs: ports gathered on one tick shape the process list of the next. Successive runs therefore
 * need rising times, and their order is part of each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Engine/Cadence.h"
#include "Engine/ProcessTick.h"
#include "QuillmereCore/Collectors/FakeProc.h"
#include "support/OrdinaryUser.h"

using namespace quillmere;
using test::FakeProc;

namespace {

// The process side over a fake /proc for user 1000, with scripted tools, driven tick by tick.
struct Rig {
    FakeProc proc;
    test::TempDir home;
    std::optional<std::string> nettopOutput; // absent: the tool fails
    std::map<std::string, std::vector<double>> ran; // cadence key → tick times it came due
    int nettopRuns = 0, gpuRuns = 0;
    Cadence cadence;
    // This comes after proc and home because members are built in order of declaration and the
    // initializer reads both. The tool callbacks capture this, so a Rig must stay where it was
    // built. Each counts its run before it answers, so a failing tool is counted too.
    ProcessTick tick{{.collector = {.root = FsRoot{proc.root()},
                                    .env = Env::make(home.path(), "", "", "", "", "", home.path() + "/share"),
                                    .uid = 1000},
                      .nettop = [this] { return ++nettopRuns, nettopOutput; },
                      .gpu = [this] { return ++gpuRuns, std::unordered_map<int32_t, uint64_t>{}; }}};

    SystemSnapshot run(double t, const SamplingDemand& demand, const SamplingSettings& settings = {}) {
        TickFrame frame{.now = 1.7e9 + t, .t = t, .demand = demand, .settings = settings};
        // Only true answers are noted, so ran tells when a reading came due and not how often it
        // was asked about. A key that never came due has no entry at all.
        frame.due = [this, t](const std::string& key, double period) {
            bool due = cadence.due(key, period, t);
            if (due) ran[key].push_back(t);
            return due;
        };
        SystemSnapshot snapshot;
        tick.read(frame, snapshot);
        return snapshot;
    }

    // Gives a process an open socket the way /proc shows one: a link named after the descriptor
    // whose target is socket:[inode]. The target need not exist; the inode is what ties the
    // descriptor to a row of proc/net/tcp. Put the process first, since creating the link throws
    // when its fd directory is not there.
    void listen(int32_t pid, int fd, uint64_t inode) {
        std::filesystem::create_symlink("socket:[" + std::to_string(inode) + "]",
                                        proc.dir() / ("proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)));
    }
};

// Three TCP listeners on 127.0.0.1: ports 631, 8080 and 5432, inodes 100, 101 and 102.
const char* kTCP =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:0277 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 100 1 0\n"
    "   1: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 101 1 0\n"
    "   2: 0100007F:1538 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 102 1 0\n";

// A listener that opens later: 127.0.0.1:3000, inode 103.
const char* kNewListener =
    "   3: 0100007F:0BB8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 103 1 0\n";

// Tick times start at 100 s: the engine's clock is never near 0, which stands for "never ran".
constexpr double kStart = 100;

// Both ends count: every(10, 40) gives 100, 110, 120, 130 and 140, while every(30, 40) stops at
// 130. Whole-second periods keep the sums exact, so they can be compared with == against the
// recorded tick times.
std::vector<double> every(double period, double until) {
    std::vector<double> times;
    for (double t = 0; t <= until; t += period) times.push_back(kStart + t);
    return times;
}

// Sorted, so the comparisons do not depend on the order in which processes are listed.
std::vector<int32_t> pids(const std::vector<ProcessSnapshot>& processes) {
    std::vector<int32_t> out;
    for (const auto& p : processes) out.push_back(p.pid);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(ProcessTick, CadencesFollowWhatIsVisible) {
    const SamplingDemand hidden;
    const SamplingDemand popover{.popoverVisible = true};
    const SamplingDemand window{.windowVisible = true, .pages = {"cpu"}};
    const SamplingDemand gpuPage{.windowVisible = true, .pages = {"gpu"}};
    const SamplingDemand projectsPage{.windowVisible = true, .pages = {"projects"}};
    const SamplingSettings allOff{.includeSystemProcesses = false, .perProcessNetwork = false,
                                  .projectDetection = false};
    struct Case {
        std::string what;
        SamplingDemand demand;
        SamplingSettings settings;
        std::map<std::string, std::vector<double>> ran;
    };
    // The maps are compared whole, so a key that a row leaves out must not have come due on any
    // tick. A visible page shortens only the key it shows: the GPU page takes gpuProcs from 4 to 2
    // seconds, and the projects page takes ports from 10 to 4. In the last row only gpuProcs is
    // left, because no setting used here turns it off.
    for (const auto& c : std::vector<Case>{
             {"nothing visible", hidden, {},
              {{"nettop", every(30, 40)}, {"gpuProcs", every(10, 40)}, {"ports", every(20, 40)}}},
             {"popover", popover, {},
              {{"nettop", every(4, 40)}, {"gpuProcs", every(4, 40)}, {"ports", every(10, 40)}}},
             {"window on the CPU page", window, {},
              {{"nettop", every(4, 40)}, {"gpuProcs", every(4, 40)}, {"ports", every(10, 40)}}},
             {"window on the GPU page", gpuPage, {},
              {{"nettop", every(4, 40)}, {"gpuProcs", every(2, 40)}, {"ports", every(10, 40)}}},
             {"window on the projects page", projectsPage, {},
              {{"nettop", every(4, 40)}, {"gpuProcs", every(4, 40)}, {"ports", every(4, 40)}}},
             {"tools and projects switched off", projectsPage, allOff, {{"gpuProcs", every(4, 40)}}}}) {
        Rig rig;
        rig.proc.put({.pid = 10});
        SystemSnapshot last;
        // One tick a second from 100 to 140, both included. A 2-second period can then be met
        // exactly, and a key that comes due too early shows up as an extra time.
        for (double t = 0; t <= 40; ++t) last = rig.run(kStart + t, c.demand, c.settings);
        // This comparison has to come before the next two lines: their operator[] adds an empty
        // entry for a key that never came due, and the maps would then differ in the row where the
        // tools are off.
        EXPECT_EQ(rig.ran, c.ran) << c.what;
        EXPECT_EQ(rig.nettopRuns, static_cast<int>(rig.ran["nettop"].size())) << c.what;
        EXPECT_EQ(rig.gpuRuns, static_cast<int>(rig.ran["gpuProcs"].size())) << c.what;
        EXPECT_EQ(last.systemProcessMetricsIncluded, c.settings.includeSystemProcesses)
            << c.what << ": read from /proc on every tick, no tool, unless left out";
        EXPECT_FALSE(last.perProcessNetworkAvailable) << c.what << ": the tool fails";
        EXPECT_FALSE(rig.tick.processes().at(0).netInRate) << c.what;
        EXPECT_EQ(rig.tick.processes().at(0).gpu, std::nullopt) << c.what << ": no card reports shares here";
    }
}

TEST(ProcessTick, NetworkRatesWhileTheToolAnswers) {
    Rig rig;
    rig.proc.put({.pid = 10});
    // The tool answers, but its only row is for x.99 and not for process 10. An answer without the
    // process gives it a rate of 0, which is different from having no rate.
    rig.nettopOutput = "time,,bytes_in,bytes_out,\nx.99,1,1,\n";
    auto snapshot = rig.run(kStart, {.popoverVisible = true});
    EXPECT_TRUE(snapshot.perProcessNetworkAvailable);
    EXPECT_EQ(snapshot.processes.at(0).netInRate, 0);
    EXPECT_EQ(snapshot.applications.at(0).netOutRate, 0);

    rig.nettopOutput.reset();
    // Four seconds is the period of nettop while the popover is visible, so the tool runs again
    // here and fails. The rates become absent rather than keeping the values of the previous
    // answer.
    snapshot = rig.run(kStart + 4, {.popoverVisible = true});
    EXPECT_FALSE(snapshot.perProcessNetworkAvailable);
    EXPECT_FALSE(snapshot.processes.at(0).netInRate);
    EXPECT_FALSE(snapshot.applications.at(0).netInRate);
    EXPECT_FALSE(rig.run(kStart + 8, {.popoverVisible = true}, {.perProcessNetwork = false}).perProcessNetworkAvailable);
}

// A share of 0 % would claim the process left the GPU idle; where no card publishes per-client
// time there is no share at all.
TEST(ProcessTick, GPUShareOnlyWhereTheGPUReportsIt) {
    Rig rig;
    rig.proc.put({.pid = 10});
    for (const bool available : {false, true}) {
        TickFrame frame{.now = 1.7e9, .t = kStart, .demand = {.windowVisible = true}};
        // Every reading is due on both passes, so the GPU tool is run each time and the flag below
        // is the only thing that differs. Its answer is an empty map, which becomes a share of 0
        // only when shares are available.
        frame.due = [](const std::string&, double) { return true; };
        SystemSnapshot snapshot;
        // The flag has to be in the snapshot before read(), which takes it from there. Rig.run()
        // starts from a fresh snapshot, so it cannot be used here and the frame is built by hand.
        snapshot.gpu.perAppAvailable = available;
        rig.tick.read(frame, snapshot);
        ASSERT_EQ(snapshot.processes.size(), 1u);
        ASSERT_EQ(snapshot.applications.size(), 1u);
        EXPECT_EQ(snapshot.processes[0].gpu, available ? std::optional(0.0) : std::nullopt) << available;
        EXPECT_EQ(snapshot.applications[0].gpu, available ? std::optional(0.0) : std::nullopt) << available;
    }
}

TEST(ProcessTick, NotableProcesses) {
    // One trait is enough to keep a process. The memory limit is strict: 50 * 1024 * 1024 =
    // 52,428,800 bytes is dropped and one byte more is kept. Writing counts only for a process
    // that is not restricted, and reading a megabyte a second does not count.
    struct Case { std::string what; ProcessSnapshot process; bool kept; };
    for (const auto& c : std::vector<Case>{
             {"idle and small", {.cpu = 0.001, .memory = 10'000'000}, false},
             {"busy", {.cpu = 0.0011}, true},
             {"exactly 50 MiB", {.memory = 52'428'800}, false},
             {"above 50 MiB", {.memory = 52'428'801}, true},
             {"developer process", {.isDevProcess = true}, true},
             {"writing", {.diskWriteRate = 1}, true},
             {"restricted and writing", {.diskWriteRate = 1, .isRestricted = true}, false},
             {"reading", {.diskReadRate = 1e6}, false}})
        EXPECT_EQ(ProcessTick::isNotable(c.process), c.kept) << c.what;
}

TEST(ProcessTick, TheListIsTrimmedAfterTheApplications) {
    Rig rig;
    rig.proc.put({.pid = 10, .comm = "idle", .exe = "/opt/idle"});
    // 100,000 kB are 102,400,000 bytes, well over the 50 MiB limit, so this idle process stays in
    // the list while nothing is visible.
    rig.proc.put({.pid = 11, .comm = "big", .rssAnonKB = 100'000, .exe = "/opt/big"});
    // A process without writeBytes is one whose io could not be read, and that makes it the one
    // restricted process counted below.
    rig.proc.put({.pid = 12, .comm = "other", .uid = 1001, .writeBytes = std::nullopt});

    auto hidden = rig.run(kStart, {});
    EXPECT_EQ(pids(hidden.processes), (std::vector<int32_t>{11}));
    EXPECT_EQ(hidden.processCount, 3) << "counts every sampled process";
    EXPECT_EQ(hidden.restrictedProcessCount, 1);
    EXPECT_EQ(hidden.applications.size(), 3u) << "applications see the whole list";
    EXPECT_EQ(pids(rig.tick.processes()), (std::vector<int32_t>{10, 11, 12})) << "kept untrimmed for later readings";

    // With the popover visible nothing is trimmed, so the idle and the restricted process are
    // listed as well.
    auto shown = rig.run(kStart + 1, {.popoverVisible = true});
    EXPECT_EQ(pids(shown.processes), (std::vector<int32_t>{10, 11, 12}));
}

// Switched off, other users' processes (root's too) are not listed, not counted and not grouped;
// switched on again they are back on the next tick.
TEST(ProcessTick, OtherUsersProcessesLeftOut) {
    Rig rig;
    rig.proc.put({.pid = 10, .comm = "mine", .cpuTicks = 0, .exe = "/opt/mine"});
    rig.proc.put({.pid = 12, .comm = "theirs", .uid = 1001, .writeBytes = std::nullopt});
    rig.proc.put({.pid = 13, .comm = "daemon", .uid = 0, .rssAnonKB = 200'000, .exe = "/usr/sbin/daemon"});
    rig.proc.put({.pid = 14, .comm = "kworker/0:1", .uid = 0, .kernelThread = true});
    rig.proc.put({.pid = 15, .comm = "sealed", .writeBytes = std::nullopt, .exe = "/opt/sealed"}); // own, io refused
    const SamplingSettings off{.includeSystemProcesses = false};
    const SamplingDemand window{.windowVisible = true};

    // Gathers the pids of all applications without removing repeats, so a process grouped into two
    // applications would fail the comparison too.
    auto appPIDs = [](const SystemSnapshot& s) {
        std::vector<int32_t> out;
        for (const auto& a : s.applications) out.insert(out.end(), a.pids.begin(), a.pids.end());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto mine = rig.run(kStart, window, off);
    EXPECT_EQ(pids(mine.processes), (std::vector<int32_t>{10, 15}));
    EXPECT_EQ(pids(rig.tick.processes()), (std::vector<int32_t>{10, 15}));
    EXPECT_EQ(appPIDs(mine), (std::vector<int32_t>{10, 15}));
    // The lifetime figures are a separate store from the list, so they are checked on their own:
    // two entries, for 10 and 15.
    EXPECT_EQ(rig.tick.lifetimeCPUSeconds().size(), 2u);
    EXPECT_EQ(mine.processCount, 2);
    // The restricted one is 15, the user's own process with unreadable io. Being restricted says
    // nothing about the owner, so the count of other users' processes stays 0.
    EXPECT_EQ(mine.restrictedProcessCount, 1);
    EXPECT_EQ(mine.otherUsersProcessCount, 0) << "counted by owner, not by what could be read";
    EXPECT_FALSE(mine.systemProcessMetricsIncluded);
    EXPECT_FALSE(rig.tick.collector().tracked().contains(13)) << "nothing kept of them";

    auto everyone = rig.run(kStart + 1, window);
    EXPECT_EQ(pids(everyone.processes), (std::vector<int32_t>{10, 12, 13, 14, 15}));
    EXPECT_EQ(appPIDs(everyone), (std::vector<int32_t>{10, 12, 13, 14, 15}));
    // Restricted are 12 and 15. Other users own 12, 13 and 14, and of these only 12 is restricted,
    // which gives the 2, 3 and 1 below.
    EXPECT_EQ(everyone.restrictedProcessCount, 2);
    EXPECT_EQ(everyone.otherUsersProcessCount, 3);
    EXPECT_EQ(everyone.otherUsersRestrictedCount, 1);
    EXPECT_TRUE(everyone.systemProcessMetricsIncluded);
}

// The same on the live system, run as an ordinary user beside a busy process of root's.
TEST(ProcessTick, ARootOwnedBusyProcessLeftOutByAnOrdinaryUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    test::Burner busy; // forked before the drop, so it stays root's
    ASSERT_GT(busy.pid, 0);
    const pid_t rootPID = busy.pid;
    const int bits = test::asOrdinaryUser([&] {
        test::TempDir home;
        ProcessTick tick({.collector = {.env = Env::make(home.path())}});
        Cadence cadence;
        auto run = [&](const SamplingSettings& settings, const SamplingDemand& demand) {
            TickFrame frame{.now = Clock::now(), .t = Monotonic::now(), .demand = demand, .settings = settings};
            // The callback refers to the local frame, which is enough because it is only called
            // during read(), before run returns.
            frame.due = [&](const std::string& key, double period) { return cadence.due(key, period, frame.t); };
            SystemSnapshot snapshot;
            tick.read(frame, snapshot);
            return snapshot;
        };
        // Looks wherever a pid can surface: the snapshot's list, the untrimmed list, the lifetime
        // figures and the applications. For a process that must be left out this is strict, since
        // one trace is a failure. For one that must be present a single place is enough, so the
        // test's own process is found even when the hidden list trims it.
        auto listed = [&](const SystemSnapshot& s, pid_t pid) {
            const auto has = [pid](const auto& list) {
                return std::any_of(list.begin(), list.end(), [pid](const auto& p) { return p.pid == pid; });
            };
            bool found = has(s.processes) || has(tick.processes()) || tick.lifetimeCPUSeconds().contains(pid);
            for (const auto& a : s.applications)
                found = found || std::find(a.pids.begin(), a.pids.end(), pid) != a.pids.end();
            return found;
        };
        // Each check has its own bit, so the sum names the checks that failed. 1 is a process of
        // root's that was listed, 2 the test's own process missing, 4 a count that differs from
        // the kept list, and 8 root's busy process not coming back. A result of 5 means 1 and 4.
        int failures = 0;
        for (const auto& demand : {SamplingDemand{}, SamplingDemand{.windowVisible = true}}) {
            const auto s = run({.includeSystemProcesses = false}, demand);
            if (listed(s, rootPID) || listed(s, 1)) failures |= 1;
            if (!listed(s, ::getpid())) failures |= 2;
            if (s.processCount != static_cast<int64_t>(tick.processes().size())) failures |= 4;
        }
        if (!listed(run({}, {}), rootPID)) failures |= 8; // busy, so listed even while hidden
        return failures;
    });
    EXPECT_EQ(bits, 0) << "failure bits";
}

TEST(ProcessTick, PortsOfTheUsersProcesses) {
    Rig rig;
    test::TempDir work;
    work.write("shop/package.json", "{}");
    // Only inode 100 is linked to a process of user 1000 below. Inode 101 has no process, and
    // inode 102 belongs to user 1001, so of the ports 631, 8080 and 5432 the first gathering
    // yields 631 alone.
    rig.proc.dir().write("proc/net/tcp", kTCP);
    rig.proc.put({.pid = 20, .comm = "server", .exe = "/opt/server", .cwd = work / "shop"});
    rig.proc.put({.pid = 21, .comm = "theirs", .uid = 1001, .writeBytes = std::nullopt});
    rig.proc.put({.pid = 22, .comm = "quiet", .exe = "/opt/quiet"});
    rig.listen(20, 3, 100);
    rig.listen(20, 4, 100); // a duplicated descriptor: one port
    rig.listen(21, 3, 102); // another user's: never read

    const SamplingDemand hidden;
    auto first = rig.run(kStart, hidden);
    EXPECT_EQ(first.ports, (std::vector<ListeningPort>{{631, "127.0.0.1", "TCP", 20}}));
    EXPECT_FALSE(rig.tick.processes().at(0).projectKey) << "sampled before its port was known";
    EXPECT_TRUE(first.processes.empty()) << "an idle process, trimmed while nothing is visible";

    // The next sample follows the new listener into its project.
    auto second = rig.run(kStart + 1, hidden);
    // Process 20 is as idle as before. The port found on the first tick now marks it as a server,
    // and this keeps it in the list although nothing is visible.
    ASSERT_EQ(pids(second.processes), (std::vector<int32_t>{20}));
    EXPECT_EQ(second.processes[0].projectKey, work / "shop");
    EXPECT_EQ(second.processes[0].devKind, "server");

    // A new listener waits for the next gathering, unless the ports are asked for now.
    rig.proc.dir().write("proc/net/tcp", std::string(kTCP) + kNewListener);
    rig.listen(22, 5, 103);
    // The last gathering was at 100 and the hidden period is 20 seconds, so at 102 the new
    // listener is not seen yet.
    EXPECT_EQ(rig.run(kStart + 2, hidden).ports.size(), 1u);
    rig.tick.refreshPorts();
    EXPECT_EQ(rig.run(kStart + 3, hidden).ports.size(), 2u);
    // Only true cadence answers are recorded. The entry at 103, three seconds after the last,
    // shows that a requested refresh still goes through the cadence, and the following period is
    // therefore counted from 103.
    EXPECT_EQ(rig.ran["ports"], (std::vector<double>{kStart, kStart + 3}));

    // An ended process loses its ports on the next tick, gathering or not; with project
    // detection off the others stay as last gathered.
    rig.proc.remove(22);
    EXPECT_EQ(rig.run(kStart + 4, hidden, {.projectDetection = false}).ports,
              (std::vector<ListeningPort>{{631, "127.0.0.1", "TCP", 20}}));
    // 27 seconds after the last gathering, past the hidden period of 20. Only the setting keeps
    // the ports from being gathered again, so no third time is recorded below.
    rig.run(kStart + 30, hidden, {.projectDetection = false});
    EXPECT_EQ(rig.tick.ports().size(), 1u);
    EXPECT_EQ(rig.ran["ports"], (std::vector<double>{kStart, kStart + 3}));
}

TEST(ProcessTick, RepeatedPortsAreListedOnce) {
    const std::vector<ListeningPort> ports{{80, "*", "TCP", 1}, {80, "*", "UDP", 1}, {80, "*", "TCP", 1},
                                           {80, "*", "TCP", 2}, {80, "::1", "TCP", 1}, {80, "*", "TCP", 2}};
    // Two entries are repeats only if port, address, protocol and pid all agree. The third and the
    // sixth are dropped, and the rest keep the order of their first appearance.
    EXPECT_EQ(ProcessTick::withoutRepeats(ports),
              (std::vector<ListeningPort>{{80, "*", "TCP", 1}, {80, "*", "UDP", 1}, {80, "*", "TCP", 2},
                                          {80, "::1", "TCP", 1}}));
}

TEST(ProcessTick, ThisProcessesSocketsOnTheLiveSystem) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, so the test cannot collide with a running service.
    // The number is read back with getsockname below.
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Mirrors the form of ListeningPort::id(): protocol, address, port and pid. The socket must
    // stay open until read() has returned, or its row would be gone from the kernel's table.
    const std::string id = "TCP-127.0.0.1-" + std::to_string(ntohs(address.sin_port)) + "-" + std::to_string(::getpid());

    test::TempDir home;
    ProcessTick tick({.collector = {.env = Env::make(home.path())}});
    Cadence cadence;
    TickFrame frame{.now = Clock::now(), .t = Monotonic::now(), .demand = {.windowVisible = true, .pages = {"ports"}}};
    frame.due = [&](const std::string& key, double period) { return cadence.due(key, period, frame.t); };
    SystemSnapshot snapshot;
    tick.read(frame, snapshot);
    ::close(listener);

    EXPECT_TRUE(std::any_of(snapshot.ports.begin(), snapshot.ports.end(),
                            [&](const ListeningPort& p) { return p.id() == id; }))
        << id;
    // The visible window leaves the list untrimmed, so the count and the list have to agree.
    EXPECT_EQ(snapshot.processCount, static_cast<int64_t>(snapshot.processes.size()));
    const auto self = std::find_if(snapshot.processes.begin(), snapshot.processes.end(),
                                   [](const ProcessSnapshot& p) { return p.pid == ::getpid(); });
    ASSERT_NE(self, snapshot.processes.end());
    EXPECT_GT(self->memory, 0u);
    EXPECT_FALSE(self->appKey.empty());
}
