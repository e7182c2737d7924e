#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QuillmereCore/Collectors/FakeProc.h"
#include "Collectors/ProcessCollector.h"
#include "Collectors/SystemProcessSampler.h"
#include "Utilities/Time.h"
#include "support/OrdinaryUser.h"

using namespace quillmere;
using test::FakeProc;

namespace {

constexpr uint32_t kMe = 1000;

// A collector over a fake /proc, acting for user 1000, with no desktop entries installed.
struct Rig {
    FakeProc proc;
    test::TempDir home;
    ProcessCollector collector{{.root = FsRoot{proc.root()},
                                .env = Env::make(home.path(), "", "", "", "", "", home.path() + "/share"),
                                .uid = kMe}};
    ProcessCollector::GPUShares gpu;

    ProcessCollector::Output sample(double at, const std::unordered_set<int32_t>& listening = {},
                                    bool refreshProjects = false,
                                    const ProcessCollector::SystemEntries* entries = nullptr,
                                    const ProcessCollector::NetworkRates* network = nullptr) {
        return collector.sample(at, entries, network, &gpu, refreshProjects, listening);
    }
};

const ProcessSnapshot* find(const ProcessCollector::Output& output, int32_t pid) {
    for (const auto& p : output.processes)
        if (p.pid == pid) return &p;
    return nullptr;
}

FakeProc::Process node(int32_t pid) {
    return {.pid = pid, .comm = "node", .exe = "/usr/bin/node", .arguments = {"node", "server.js"}};
}

} // namespace

TEST(ProcessCollector, RatesBelongToOneIncarnation) {
    Rig rig;
    auto p = node(500);
    p.cpuTicks = 100;
    rig.proc.put(p);
    auto first = rig.sample(100);
    ASSERT_TRUE(find(first, 500));
    EXPECT_EQ(find(first, 500)->cpu, 0) << "no rate on the first sample";
    EXPECT_FALSE(find(first, 500)->powerW);
    EXPECT_EQ(rig.collector.activity(500, 100), (ProcessCollector::Activity{std::nullopt, 0}));

    p.cpuTicks = 300;
    p.writeBytes = 4096;
    rig.proc.put(p);
    auto second = rig.sample(102);
    EXPECT_DOUBLE_EQ(find(second, 500)->cpu, 1.0);
    EXPECT_DOUBLE_EQ(find(second, 500)->diskWriteRate, 2048);
    EXPECT_EQ(find(second, 500)->diskWriteTotal, 4096u);
    EXPECT_DOUBLE_EQ(second.lifetimeCPUSeconds.at(500), 3.0);
    EXPECT_EQ(rig.collector.activity(500, 103), (ProcessCollector::Activity{1, 3}));

    // The pid now belongs to a process started 5 s later: nothing carries over.
    p.startTicks += 500;
    p.cpuTicks = 400;
    p.writeBytes = 8192;
    rig.proc.put(p);
    auto reused = rig.sample(104);
    EXPECT_EQ(find(reused, 500)->cpu, 0);
    EXPECT_EQ(find(reused, 500)->diskWriteRate, 0);
    EXPECT_EQ(rig.collector.activity(500, 104), (ProcessCollector::Activity{std::nullopt, 0}));
    EXPECT_EQ(rig.collector.statics().at(500).start, FakeProc::kBoot + 15);

    struct Step { uint64_t startShift; uint64_t cpuTicks; double cpu; };
    // 0.4 s from the cached start is the same process (the rate goes on); exactly 1.0 s from it
    // is a new one.
    double t = 104;
    for (const auto& step : std::vector<Step>{{40, 500, 0.5}, {60, 600, 0}, {0, 700, 0.5}}) {
        p.startTicks += step.startShift;
        p.cpuTicks = step.cpuTicks;
        rig.proc.put(p);
        t += 2;
        auto out = rig.sample(t);
        EXPECT_DOUBLE_EQ(find(out, 500)->cpu, step.cpu) << "start shifted by " << step.startShift << " ticks";
    }
}

TEST(ProcessCollector, NamesStatesAndEndedProcesses) {
    Rig rig;
    struct Case { FakeProc::Process process; std::string name; std::string state; };
    const std::vector<Case> cases{
        {{.pid = 10, .comm = "gnome-terminal-", .state = 'R', .exe = "/usr/libexec/gnome-terminal-server"},
         "gnome-terminal-server", "Running"},
        {{.pid = 11, .comm = "bash", .state = 'T', .exe = "/usr/bin/zsh"}, "bash", "Stopped"},
        {{.pid = 12, .comm = "bash", .state = 'D', .exe = "/usr/bin/bash"}, "bash", "Sleeping"},
        {{.pid = 13, .comm = "Web Content", .exe = "/usr/lib/firefox/firefox"}, "Web Content", "Sleeping"},
        {{.pid = 14, .comm = "kworker/0:1", .state = 'I', .kernelThread = true}, "kworker/0:1", "Sleeping"},
        {{.pid = 15, .comm = "bad\xff name", .state = '?'}, "bad\xEF\xBF\xBD name", "Unknown"},
    };
    for (const auto& c : cases) rig.proc.put(c.process);
    rig.proc.put({.pid = 16, .comm = "defunct", .state = 'Z'});

    auto out = rig.sample(1);
    for (const auto& c : cases) {
        const auto* p = find(out, c.process.pid);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->name, c.name);
        EXPECT_EQ(p->state, c.state) << c.name;
        EXPECT_EQ(p->startTime, FakeProc::kBoot + 10);
    }
    EXPECT_FALSE(find(out, 16)) << "zombies are never listed";
    EXPECT_FALSE(rig.collector.statics().contains(16));
    EXPECT_EQ(find(out, 14)->appKey, "system");
    EXPECT_EQ(find(out, 11)->appKey, "exe:zsh");
    EXPECT_EQ(find(out, 15)->appKey, "exe:bad\xEF\xBF\xBD name") << "keys are valid UTF-8 too";

    rig.proc.remove(10);
    rig.proc.put({.pid = 11, .comm = "bash", .state = 'Z'});
    rig.sample(2);
    EXPECT_FALSE(rig.collector.statics().contains(10)) << "an ended process loses its cached facts";
    EXPECT_FALSE(rig.collector.statics().contains(11)) << "so does one that became a zombie";
    EXPECT_EQ(rig.collector.activity(10, 2), (ProcessCollector::Activity{std::nullopt, 0}));
}

TEST(ProcessCollector, RestrictedProcessesTakeTheToolsFigures) {
    Rig rig;
    // Another user's developer tool: no io, so restricted, and never classified or followed.
    rig.proc.put({.pid = 600, .comm = "node", .uid = 1001, .cpuTicks = 50, .writeBytes = std::nullopt,
                  .exe = "/usr/bin/node", .cwd = rig.home.path(), .arguments = {"node", "x.js"}});
    rig.proc.put({.pid = 601, .uid = 1001, .writeBytes = std::nullopt});
    rig.proc.put({.pid = 602, .cpuTicks = 70, .arguments = {"tool", "--flag", ""}});
    const ProcessCollector::SystemEntries entries{{600, {.cpu = 0.25, .rss = 8 << 20}}, {602, {.cpu = 9, .rss = 9}}};

    auto out = rig.sample(1, {600, 601}, true, &entries);
    EXPECT_EQ(out.restrictedCount, 2);
    const auto* other = find(out, 600);
    EXPECT_TRUE(other->isRestricted);
    EXPECT_EQ(other->cpu, 0.25);
    EXPECT_EQ(other->memory, 8u << 20);
    EXPECT_TRUE(other->memoryIsRSS);
    EXPECT_FALSE(other->threads);
    EXPECT_FALSE(other->isDevProcess);
    EXPECT_FALSE(other->commandLine);
    EXPECT_FALSE(other->cwd) << "other users' folders are never read, even for listeners";
    EXPECT_FALSE(other->projectKey);

    const auto* unlisted = find(out, 601);
    EXPECT_EQ(unlisted->cpu, 0);
    EXPECT_EQ(unlisted->memory, 0u);
    EXPECT_FALSE(unlisted->memoryIsRSS);

    const auto* mine = find(out, 602);
    EXPECT_FALSE(mine->isRestricted);
    EXPECT_EQ(mine->memory, 100u * 1024) << "readable processes keep their own figures";
    EXPECT_FALSE(mine->memoryIsRSS);
    EXPECT_EQ(mine->threads, 1);
    EXPECT_EQ(mine->commandLine, "tool --flag ");
    EXPECT_EQ(out.lifetimeCPUSeconds, (std::unordered_map<int32_t, double>{{602, 0.7}}));

    auto without = rig.sample(2);
    EXPECT_EQ(find(without, 600)->cpu, 0);
    EXPECT_EQ(find(without, 600)->memory, 0u);
    EXPECT_EQ(without.restrictedCount, 2);
}

TEST(ProcessCollector, NetworkAndGraphicsShares) {
    Rig rig;
    rig.proc.put({.pid = 700});
    rig.proc.put({.pid = 701});
    rig.gpu = {{700, 0.3}};
    const ProcessCollector::NetworkRates network{{700, {.inRate = 10, .outRate = 20}}};

    auto measured = rig.sample(1, {}, false, nullptr, &network);
    EXPECT_EQ(find(measured, 700)->netInRate, 10);
    EXPECT_EQ(find(measured, 700)->netOutRate, 20);
    EXPECT_EQ(find(measured, 701)->netInRate, 0) << "measured but silent is 0, not absent";
    EXPECT_EQ(find(measured, 701)->netOutRate, 0);
    EXPECT_EQ(find(measured, 700)->gpu, 0.3);
    EXPECT_EQ(find(measured, 701)->gpu, 0);

    auto unmeasured = rig.sample(2);
    EXPECT_FALSE(find(unmeasured, 700)->netInRate);
    EXPECT_FALSE(find(unmeasured, 701)->netOutRate);
}

TEST(ProcessCollector, ActivityOfDeveloperProcesses) {
    Rig rig;
    // Over 10 s: 10 ticks of CPU are exactly 0.01 of a core, 11 ticks are 0.011.
    struct Case { int32_t pid; uint64_t ticks; double inRate; double outRate; bool active; };
    const std::vector<Case> cases{{800, 10, 0, 0, false},    {801, 11, 0, 0, true},
                                  {802, 0, 1024, 1024, false}, {803, 0, 1500, 600, true}};
    ProcessCollector::NetworkRates network;
    for (const auto& c : cases) {
        rig.proc.put(node(c.pid));
        network[c.pid] = {c.inRate, c.outRate};
    }
    rig.proc.put({.pid = 810, .comm = "gzip", .exe = "/usr/bin/gzip"}); // busy but no developer process
    rig.sample(0, {}, false, nullptr, &network);
    for (const auto& c : cases) {
        auto p = node(c.pid);
        p.cpuTicks = c.ticks;
        rig.proc.put(p);
    }
    rig.proc.put({.pid = 810, .comm = "gzip", .cpuTicks = 500, .exe = "/usr/bin/gzip"});
    auto out = rig.sample(10, {}, false, nullptr, &network);
    for (const auto& c : cases)
        EXPECT_EQ(rig.collector.activity(c.pid, 10).sinceActive.has_value(), c.active) << c.pid;
    EXPECT_EQ(rig.collector.activity(800, 12), (ProcessCollector::Activity{std::nullopt, 12}));
    EXPECT_DOUBLE_EQ(find(out, 810)->cpu, 0.5);
    EXPECT_FALSE(rig.collector.activity(810, 10).sinceActive) << "only developer processes are tracked";
}

TEST(ProcessCollector, ListenersOfTheUserJoinTheirProjects) {
    Rig rig;
    test::TempDir work;
    work.write("webshop/package.json", "{}");
    work.mkdir("webshop/src");
    work.write("blog/Cargo.toml", "");
    // The kernel's name is cut short; the snapshot's name is the executable's.
    rig.proc.put({.pid = 900, .comm = "myserver", .exe = "/opt/x/myserver-main", .cwd = work / "webshop/src"});
    rig.proc.put({.pid = 901, .comm = "otherd", .exe = "/opt/x/otherd", .cwd = rig.home.path()});
    rig.proc.put({.pid = 902, .comm = "quiet", .exe = "/opt/x/quiet", .cwd = work / "webshop"});
    rig.proc.put({.pid = 903, .comm = "node", .cpuTicks = 0, .exe = "/usr/bin/node", .cwd = work / "blog",
                  .arguments = {"node", "index.js"}});

    auto out = rig.sample(0, {900, 901});
    const auto* server = find(out, 900);
    EXPECT_TRUE(server->isDevProcess) << "a listener with a project is a developer process";
    EXPECT_EQ(server->devKind, "myserver-main") << "named after the process, not its project";
    EXPECT_EQ(server->projectKey, work / "webshop");
    EXPECT_EQ(server->cwd, work / "webshop/src");
    EXPECT_FALSE(rig.collector.statics().at(900).dev) << "its classification stays empty";

    const auto* plain = find(out, 901);
    EXPECT_FALSE(plain->isDevProcess);
    EXPECT_EQ(plain->cwd, rig.home.path());
    EXPECT_FALSE(plain->projectKey);
    EXPECT_FALSE(find(out, 902)->cwd) << "neither developer process nor listener: never followed";
    EXPECT_EQ(find(out, 903)->devKind, "Node");
    EXPECT_EQ(find(out, 903)->projectKey, work / "blog");

    // The server moves to another project: the cached one holds until a refresh.
    auto moved = FakeProc::Process{.pid = 900, .comm = "myserver", .exe = "/opt/x/myserver-main", .cwd = work / "blog"};
    rig.proc.put(moved);
    EXPECT_EQ(find(rig.sample(1, {900, 901}), 900)->projectKey, work / "webshop");
    rig.collector.refreshCWD(900);
    EXPECT_EQ(find(rig.sample(2, {900, 901}), 900)->projectKey, work / "blog");
    EXPECT_EQ(find(rig.sample(3, {900, 901}), 900)->devKind, "myserver-main");
    moved.cwd = work / "webshop";
    rig.proc.put(moved);
    EXPECT_EQ(find(rig.sample(4, {900, 901}, true), 900)->projectKey, work / "webshop") << "a refresh tick re-reads";
}

TEST(ProcessCollector, AProgramStartedInPlaceIsReadAgain) {
    // A fork caught before its exec first shows the parent's program; the exec must not keep it.
    Rig rig;
    FakeProc::Process p{.pid = 950, .comm = "bash", .cpuTicks = 100, .exe = "/usr/bin/bash", .arguments = {"bash"}};
    rig.proc.put(p);
    EXPECT_FALSE(find(rig.sample(0), 950)->isDevProcess);
    p = node(950);
    p.cpuTicks = 300;
    rig.proc.put(p);
    auto out = rig.sample(2);
    const auto* exec = find(out, 950);
    EXPECT_EQ(exec->path, "/usr/bin/node");
    EXPECT_EQ(exec->commandLine, "node server.js");
    EXPECT_EQ(exec->devKind, "Node");
    EXPECT_DOUBLE_EQ(exec->cpu, 1.0) << "still the same process: its counters go on";
    EXPECT_EQ(rig.collector.activity(950, 2).observed, 2);
}

TEST(ProcessCollector, AFreshAppMovedIntoItsUnitGetsItsKey) {
    Rig rig;
    const std::string entry = rig.home.write("share/applications/org.example.Editor.desktop",
                                             "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor-launcher\n");
    const std::string shell = "/user.slice/user-1000.slice/user@1000.service/session.slice/shell.service";
    const std::string unit = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Editor-42.scope";
    const auto justNow = static_cast<uint64_t>((Clock::now() - FakeProc::kBoot) * 100);
    FakeProc::Process fresh{.pid = 40, .comm = "editor", .startTicks = justNow, .exe = "/opt/editor", .cgroup = shell};
    FakeProc::Process old{.pid = 41, .comm = "editor", .exe = "/opt/editor", .cgroup = shell};
    rig.proc.put(fresh);
    rig.proc.put(old);
    auto first = rig.sample(0);
    EXPECT_EQ(find(first, 40)->appKey, "exe:editor");

    // The desktop moves both into the app's unit; only the young one is still watched.
    fresh.cgroup = old.cgroup = unit;
    rig.proc.put(fresh);
    rig.proc.put(old);
    auto second = rig.sample(1);
    EXPECT_EQ(find(second, 40)->appKey, entry);
    EXPECT_EQ(find(second, 41)->appKey, "exe:editor") << "a process's facts are read once";
}

namespace {

// A child spinning on one core until killed.
struct Burner {
    pid_t pid = ::fork();
    Burner() {
        if (pid == 0) {
            volatile uint64_t n = 0;
            while (true) n = n + 1;
        }
    }
    ~Burner() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

TEST(ProcessCollector, ABusyChildShowsAboutOneCore) {
    Burner burner;
    ASSERT_GT(burner.pid, 0);
    test::TempDir home;
    ProcessCollector collector({.env = Env::make(home.path())});
    const ProcessCollector::GPUShares gpu;
    auto first = collector.sample(Monotonic::now(), nullptr, nullptr, &gpu, false, {});
    ASSERT_TRUE(find(first, burner.pid));
    EXPECT_EQ(find(first, burner.pid)->cpu, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto second = collector.sample(Monotonic::now(), nullptr, nullptr, &gpu, false, {});
    const auto* busy = find(second, burner.pid);
    ASSERT_TRUE(busy);
    EXPECT_NEAR(busy->cpu, 1.0, 0.2);
    EXPECT_EQ(busy->state, "Running");
    EXPECT_GT(second.lifetimeCPUSeconds.at(burner.pid), 1.0);
    EXPECT_LT(find(second, ::getpid())->cpu, 0.5);
}

// Run as an ordinary user, root's processes are restricted and take the ps sampler's figures.
TEST(ProcessCollector, ARestrictedProcessKeepsTheSamplersFigures) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    const pid_t parent = ::getpid();
    const int bits = test::asOrdinaryUser([&] {
        ProcessCollector collector({.env = Env::make("/nonexistent")});
        SystemProcessSampler ps;
        ps.sample(Monotonic::now());
        const ProcessCollector::GPUShares gpu;
        auto out = collector.sample(Monotonic::now(), &ps.last(), nullptr, &gpu, false, {});
        int failures = 0;
        const auto* root = find(out, parent);
        const auto entry = ps.last().find(parent);
        if (!root || entry == ps.last().end()) return 101;
        if (!root->isRestricted || !root->memoryIsRSS) failures |= 1;
        if (root->memory != entry->second.rss || root->memory == 0) failures |= 2;
        if (root->cpu != entry->second.cpu) failures |= 4;
        if (out.restrictedCount < 1 || out.lifetimeCPUSeconds.contains(parent)) failures |= 8;
        const auto* self = find(out, ::getpid());
        if (!self || self->isRestricted || self->memoryIsRSS) failures |= 16;
        return failures;
    });
    EXPECT_EQ(bits, 0) << "failure bits";
}
