/*
 * Checks how successive samples of /proc become process rows with names, app keys, rates and
 * project data. Most tests write a fake /proc, sample it at a chosen time, change it and sample
 * again; the collector keeps each process's cached facts and last counters between calls, so the
 * order of samples matters. Rates are counter differences over the time between two samples, at
 * 100 CPU ticks per second. The remaining tests start real child processes and compare the
 * collector's figures with what the kernel reports for them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QuillmereCore/Collectors/FakeProc.h"
#include "Collectors/ProcessCollector.h"
#include "Utilities/Time.h"
#include "support/OrdinaryUser.h"

using namespace quillmere;
using test::FakeProc;

namespace {

// A fake process given no uid counts as this user's own; the tests set 1001 where they need
// somebody else's.
constexpr uint32_t kMe = 1000;

// A collector over a fake /proc, acting for user 1000, with no desktop entries installed.
struct Rig {
    FakeProc proc;
    test::TempDir home;
    // Built from proc.root() and home.path(), so it has to stay declared after both: members are
    // initialised in the order of their declaration.
    ProcessCollector collector{{.root = FsRoot{proc.root()},
                                .env = Env::make(home.path(), "", "", "", "", "", home.path() + "/share"),
                                .uid = kMe}};
    ProcessCollector::GPUShares gpu;

    // The time is plain seconds chosen by the test, and a rate divides by the gap between two
    // calls. A null network means that traffic was not measured, which differs from an empty map.
    // The GPU shares are passed on every call, so a pid without an entry reads as 0.
    ProcessCollector::Output sample(double at, const std::unordered_set<int32_t>& listening = {},
                                    bool refreshProjects = false,
                                    const ProcessCollector::NetworkRates* network = nullptr) {
        return collector.sample(at, network, &gpu, refreshProjects, listening);
    }
};

// The pointer leads into the given output and lives no longer than it. Calls such as
// find(rig.sample(0), 950)->isDevProcess still work, because the temporary output lasts until the
// end of the full expression.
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
    // 300 - 100 = 200 ticks are 2 s of CPU in 2 s of time, one full core. The disk rate is 4096 /
    // 2 = 2048 bytes/s, and the lifetime figure is 300 ticks = 3 s.
    EXPECT_DOUBLE_EQ(find(second, 500)->cpu, 1.0);
    EXPECT_DOUBLE_EQ(find(second, 500)->diskWriteRate, 2048);
    EXPECT_EQ(find(second, 500)->diskWriteTotal, 4096u);
    EXPECT_DOUBLE_EQ(second.lifetimeCPUSeconds.at(500), 3.0);
    // The first value is the time since the process was last seen active, 103 - 102 = 1; the
    // second is how long it has been observed, 103 - 100 = 3.
    EXPECT_EQ(rig.collector.activity(500, 103), (ProcessCollector::Activity{1, 3}));

    // The pid now belongs to a process started 5 s later: nothing carries over.
    p.startTicks += 500;
    // The counters are higher than before on purpose. If the pid alone identified a process, this
    // sample would show (400 - 300) ticks over 2 s = 0.5 of a core instead of 0.
    p.cpuTicks = 400;
    p.writeBytes = 8192;
    rig.proc.put(p);
    auto reused = rig.sample(104);
    EXPECT_EQ(find(reused, 500)->cpu, 0);
    EXPECT_EQ(find(reused, 500)->diskWriteRate, 0);
    EXPECT_EQ(rig.collector.activity(500, 104), (ProcessCollector::Activity{std::nullopt, 0}));
    EXPECT_EQ(rig.collector.tracked().at(500).statics.startTicks, 1500u);
    EXPECT_EQ(find(reused, 500)->startTime, FakeProc::kBoot + 15);

    struct Step { uint64_t startShift; uint64_t cpuTicks; double cpu; };
    // 0.4 s from the cached start is the same process (the rate goes on); exactly 1.0 s from it
    // is a new one.
    double t = 104;
    // The cached start is 1500 ticks. The first step gives 1540, the same process, and the cache
    // stays at 1500; the second gives 1600, exactly 100 ticks away, so a new process begins with
    // no rate. Had the cache moved to 1540, that gap would be 60 ticks and the test would see 0.5.
    // The last step is measured from 1600.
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
    // The kernel keeps 15 bytes of a process name, so "gnome-terminal-" is completed from the
    // executable whose name begins with it. "bash" run from zsh is no such prefix and keeps its
    // own name, though its app key still follows the executable. The byte \xff is not valid UTF-8
    // and becomes U+FFFD.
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
    EXPECT_FALSE(rig.collector.tracked().contains(16));
    EXPECT_EQ(find(out, 14)->appKey, "system");
    EXPECT_EQ(find(out, 11)->appKey, "exe:zsh");
    EXPECT_EQ(find(out, 15)->appKey, "exe:bad\xEF\xBF\xBD name") << "keys are valid UTF-8 too";

    // Two ways to end: pid 10 vanishes from /proc, while pid 11 is still there as a zombie. Both
    // must leave the cache, or a later process with the same pid could meet stale facts.
    rig.proc.remove(10);
    rig.proc.put({.pid = 11, .comm = "bash", .state = 'Z'});
    rig.sample(2);
    EXPECT_FALSE(rig.collector.tracked().contains(10)) << "an ended process loses its cached facts";
    EXPECT_FALSE(rig.collector.tracked().contains(11)) << "so does one that became a zombie";
    EXPECT_EQ(rig.collector.activity(10, 2), (ProcessCollector::Activity{std::nullopt, 0}));
}

// An executable that names no file (deleted, or run from memory) never names the program.
TEST(ProcessCollector, ProgramsWithoutAFileGoByTheirProcessName) {
    Rig rig;
    struct Case { FakeProc::Process process; std::string name, key; };
    // The kernel adds " (deleted)" to the link of an executable that no longer has a file. For 20
    // the process name then replaces the file name with its random ending. 22 has the memfd's name
    // cut to 15 bytes, so its first argument supplies "crun"; 24 has no argument to turn to and
    // keeps the memfd name.
    const std::vector<Case> cases{
        {{.pid = 20, .comm = "updater", .exe = "/home/me/.cache/upd/updater-9f3a2c (deleted)"}, "updater",
         "exe:updater"},
        {{.pid = 21, .comm = "runc:[2:INIT]", .exe = "/memfd:runc_cloned:/proc/self/exe (deleted)"}, "runc:[2:INIT]",
         "exe:runc:[2:INIT]"},
        // Not renamed after its start, the process name is the memfd's own: its first argument says more.
        {{.pid = 22, .comm = "memfd:sealed-91", .exe = "/memfd:sealed-91173221a7ea (deleted)",
          .arguments = {"/usr/bin/crun", "run"}},
         "crun", "exe:crun"},
        {{.pid = 23, .comm = "memfd:sealed-91", .uid = 1001, .exe = "/memfd:sealed-91173221a7ea (deleted)",
          .arguments = {"/usr/bin/crun"}},
         "memfd:sealed-91", "exe:memfd:sealed-91"}, // another user's arguments are not read
        {{.pid = 24, .comm = "memfd:x", .exe = "/memfd:x (deleted)"}, "memfd:x", "exe:memfd:x"},
        {{.pid = 25, .comm = "cupsd", .exe = "/usr/sbin/cupsd (deleted)"}, "cupsd", "system"}, // upgraded under it
    };
    for (const auto& c : cases) rig.proc.put(c.process);
    auto out = rig.sample(1);
    for (const auto& c : cases) {
        const auto* p = find(out, c.process.pid);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->name, c.name) << c.process.exe.value_or("");
        EXPECT_EQ(p->appKey, c.key) << c.process.exe.value_or("");
    }
    // The " (deleted)" mark itself is taken off; the rest of the link is kept.
    EXPECT_EQ(find(out, 22)->path, "/memfd:sealed-91173221a7ea") << "the path stays as the kernel shows it";
}

namespace {

// A copy of `program` in a memfd, to run from memory; -1 when it could not be made.
int inMemory(const char* program) {
    const int code = ::memfd_create("quillmere-test-code", MFD_CLOEXEC);
    const int source = ::open(program, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    bool copied = code >= 0 && source >= 0 && ::fstat(source, &st) == 0;
    // sendfile may copy less than asked, so the loop goes on from the offset that it advances in
    // `at`. A return of 0 counts as failure, which keeps a file that became shorter from causing
    // an endless loop. On success the caller owns the returned descriptor and has to close it.
    for (off_t at = 0; copied && at < st.st_size;)
        copied = ::sendfile(code, source, &at, static_cast<size_t>(st.st_size - at)) > 0;
    if (source >= 0) ::close(source);
    if (!copied && code >= 0) ::close(code);
    return copied ? code : -1;
}

std::string procText(pid_t pid, const char* leaf) {
    char buffer[256] = {};
    const std::string path = "/proc/" + std::to_string(pid) + "/" + leaf;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    // A failed read gives an empty text. The newline that /proc puts after a value is dropped so
    // that the result can be compared with a plain name.
    std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string exeLink(pid_t pid) {
    char buffer[512];
    const std::string path = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Waits (up to 10 s) until the child runs from its memfd and its name is settled.
bool settled(const test::WaitingChild& child, const std::string& comm = {}) {
    // Between fork and exec the child still shows the test's own executable, and a child that
    // renames itself does so later still. Sampling before both are over would read the wrong
    // program. With an empty `comm` the executable alone decides.
    for (int i = 0; i < 1000; ++i) {
        if (exeLink(child.pid).starts_with("/memfd:") && (comm.empty() || procText(child.pid, "comm") == comm))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// Programs started from memory, one that renames itself and one that does not: neither is listed
// under the memfd's name.
TEST(ProcessCollector, AProgramRunFromMemoryGoesByItsProcessName) {
    const int code = inMemory("/bin/sh");
    ASSERT_GE(code, 0);
    // The shell itself opens the redirection, so /proc/self is the shell and the new name lands on
    // it. `read line` then keeps the process alive until it has been sampled.
    test::WaitingChild renamed({"sh", "-c", "printf quill-renamed > /proc/self/comm; read line"}, {}, code);
    test::WaitingChild plain({"sh", "-c", "read line"}, {}, code);
    ::close(code);
    ASSERT_GT(renamed.pid, 0);
    ASSERT_GT(plain.pid, 0);
    ASSERT_TRUE(settled(renamed, "quill-renamed")) << exeLink(renamed.pid) << " " << procText(renamed.pid, "comm");
    ASSERT_TRUE(settled(plain)) << exeLink(plain.pid);
    // Kernels since 6.13 give an fexecve'd program the memfd's name; older ones the descriptor's number.
    const std::string plainComm = procText(plain.pid, "comm");
    // With a name starting "memfd:" the collector turns to the first argument, which is "sh" here.
    // Otherwise the process name is expected as it stands.
    const std::string plainName = plainComm.starts_with("memfd:") ? "sh" : plainComm;

    test::TempDir home;
    // No root is given, so this collector reads the machine's real /proc, where the two children
    // are.
    ProcessCollector collector({.env = Env::make(home.path())});
    const ProcessCollector::GPUShares gpu;
    const auto out = collector.sample(Monotonic::now(), nullptr, &gpu, false, {});
    for (const auto& [pid, name] : {std::pair{renamed.pid, std::string("quill-renamed")}, {plain.pid, plainName}}) {
        const auto* p = find(out, pid);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->name, name);
        EXPECT_TRUE(p->path && p->path->starts_with("/memfd:quillmere-test-code")) << p->path.value_or("-");
        // Inside an app's unit or a system service (where CI may run) the unit decides.
        if (p->appKey.starts_with("exe:")) {
            EXPECT_EQ(p->appKey, "exe:" + name);
        }
        EXPECT_EQ(p->appKey.find("memfd"), std::string::npos) << p->appKey;
    }
}

TEST(ProcessCollector, OtherUsersProcessesKeepTheirFiguresWithoutDiskIO) {
    // Follows one process of another user and one of our own through the same samples, so that
    // what is withheld from the first can be told from what is merely zero.
    Rig rig;
    // Another user's developer tool: no io, so restricted, and never classified or followed.
    FakeProc::Process other{.pid = 600, .comm = "node", .uid = 1001, .cpuTicks = 50, .rssAnonKB = 8192,
                            .writeBytes = std::nullopt, .exe = "/usr/bin/node", .cwd = rig.home.path(),
                            .arguments = {"node", "x.js"}};
    // The empty last argument is deliberate: it must survive as the trailing blank in the command
    // line "tool --flag ".
    FakeProc::Process mine{.pid = 602, .cpuTicks = 70, .writeBytes = 0, .arguments = {"tool", "--flag", ""}};
    rig.proc.put(other);
    rig.proc.put(mine);

    // Pid 600 is given as a listener and project refresh is on, which are the conditions for
    // reading a working folder. Its owner alone has to prevent that.
    auto first = rig.sample(1, {600}, true);
    EXPECT_EQ(first.restrictedCount, 1);
    EXPECT_EQ(first.lifetimeCPUSeconds, (std::unordered_map<int32_t, double>{{600, 0.5}, {602, 0.7}}));
    const auto* theirs = find(first, 600);
    EXPECT_TRUE(theirs->isRestricted);
    EXPECT_EQ(theirs->memory, 8192u * 1024) << "the same measure as the user's own processes";
    EXPECT_FALSE(theirs->memoryIsRSS);
    EXPECT_EQ(theirs->threads, 1);
    EXPECT_FALSE(theirs->isDevProcess);
    EXPECT_FALSE(theirs->commandLine);
    EXPECT_FALSE(theirs->cwd) << "other users' folders are never read, even for listeners";
    EXPECT_FALSE(theirs->projectKey);
    EXPECT_FALSE(find(first, 602)->isRestricted);
    EXPECT_EQ(find(first, 602)->commandLine, "tool --flag ");

    // Two seconds later: the other user's process has used a whole core.
    other.cpuTicks += 200;
    mine.cpuTicks += 100;
    mine.writeBytes = 8192;
    rig.proc.put(other);
    rig.proc.put(mine);
    auto second = rig.sample(3, {600}, true);
    // 200 ticks in 2 s make 1.0 core, and 100 ticks make 0.5. The user's own process wrote 8192
    // bytes in that time, so 4096 bytes/s, whereas the restricted one reports 0 for rate and total
    // alike.
    EXPECT_DOUBLE_EQ(find(second, 600)->cpu, 1.0);
    EXPECT_EQ(find(second, 600)->diskWriteRate, 0);
    EXPECT_EQ(find(second, 600)->diskWriteTotal, 0u);
    EXPECT_DOUBLE_EQ(find(second, 602)->cpu, 0.5);
    EXPECT_DOUBLE_EQ(find(second, 602)->diskWriteRate, 4096);

    // It becomes the user's own (a setuid to us): its io history is no single tick's writing.
    other.uid = kMe;
    other.writeBytes = 1 << 30;
    rig.proc.put(other);
    auto third = rig.sample(5, {600}, true);
    EXPECT_FALSE(find(third, 600)->isRestricted);
    // The earlier samples had no io reading for this process. Taking that absence as 0 would show
    // 1 GiB written in 2 s, about 537 MB/s; the first readable value is a baseline and gives no
    // rate.
    EXPECT_EQ(find(third, 600)->diskWriteRate, 0);
    EXPECT_EQ(find(third, 600)->diskWriteTotal, 1u << 30);
    EXPECT_EQ(third.restrictedCount, 0);
}

TEST(ProcessCollector, AWallClockStepKeepsEveryProcessItsIdentity) {
    // Boot 1,700,000,000.25 s: wall − CLOCK_BOOTTIME, which agrees with btime.
    FakeProc proc;
    test::TempDir home;
    double sinceBoot = 100, wall = FakeProc::kBoot + 0.25 + sinceBoot;
    // Both clocks are lambdas that capture the variables by reference, so changing `wall` or
    // `sinceBoot` later changes what the collector sees. The variables have to outlive it.
    ProcessCollector collector({.root = FsRoot{proc.root()},
                                .env = Env::make(home.path()),
                                .uid = kMe,
                                .clocks = {.wall = [&] { return wall; }, .sinceBoot = [&] { return sinceBoot; }}});
    const ProcessCollector::GPUShares gpu;
    FakeProc::Process p = node(500);
    p.startTicks = 1000;
    proc.put(p);
    // Advances both clocks together and gives the process one full core for that time: 2 s add 200
    // ticks. A difference between the clocks therefore comes from the wall steps below alone.
    auto sample = [&](double seconds) {
        sinceBoot += seconds;
        wall += seconds;
        p.cpuTicks += static_cast<uint64_t>(seconds * 100);
        proc.put(p);
        return collector.sample(sinceBoot, nullptr, &gpu, false, {});
    };
    // btime holds whole seconds, so the extra 0.25 must come from wall time minus time since boot:
    // the process started 1000 ticks, or 10 s, after that.
    EXPECT_EQ(find(sample(0), 500)->startTime, FakeProc::kBoot + 0.25 + 10);

    struct Step { double wallStep; Date startTime; };
    // Half a second of drift is left alone; an NTP step of a minute moves every start time
    // (the kernel's btime moves with it), and the process stays the one first seen.
    for (const auto& step : std::vector<Step>{{0.5, FakeProc::kBoot + 10.25}, {60, FakeProc::kBoot + 70.75}}) {
        // After the first step the boot time works out as kBoot + 0.75, but the reported start
        // stays at 10.25. After the second it is kBoot + 60.75, and the start becomes 60.75 + 10 =
        // 70.75, so the half second ignored before is now included.
        wall += step.wallStep;
        proc.dir().write("proc/stat", fmt::format("cpu  1 2 3 4 0 0 0 0 0 0\nbtime {}\n",
                                                  static_cast<int64_t>(wall - sinceBoot)));
        auto out = sample(2);
        const auto* node = find(out, 500);
        ASSERT_TRUE(node);
        EXPECT_DOUBLE_EQ(*node->startTime, step.startTime) << step.wallStep;
        EXPECT_DOUBLE_EQ(node->cpu, 1.0) << step.wallStep << ": still the same process, its counters go on";
        EXPECT_EQ(collector.activity(500, sinceBoot).observed, sinceBoot - 100) << step.wallStep;
    }
}

TEST(ProcessCollector, NetworkAndGraphicsShares) {
    Rig rig;
    rig.proc.put({.pid = 700});
    rig.proc.put({.pid = 701});
    // Pid 701 is missing from both the GPU shares and the network map, which is how a process that
    // used nothing looks to the collector.
    rig.gpu = {{700, 0.3}};
    const ProcessCollector::NetworkRates network{{700, {.inRate = 10, .outRate = 20}}};

    auto measured = rig.sample(1, {}, false, &network);
    EXPECT_EQ(find(measured, 700)->netInRate, 10);
    EXPECT_EQ(find(measured, 700)->netOutRate, 20);
    EXPECT_EQ(find(measured, 701)->netInRate, 0) << "measured but silent is 0, not absent";
    EXPECT_EQ(find(measured, 701)->netOutRate, 0);
    EXPECT_EQ(find(measured, 700)->gpu, 0.3);
    EXPECT_EQ(find(measured, 701)->gpu, 0);

    // No network map this time, so the rates are absent for both processes, even for 700, which
    // had figures one sample earlier.
    auto unmeasured = rig.sample(2);
    EXPECT_FALSE(find(unmeasured, 700)->netInRate);
    EXPECT_FALSE(find(unmeasured, 701)->netOutRate);
}

TEST(ProcessCollector, ActivityOfDeveloperProcesses) {
    Rig rig;
    // Over 10 s: 10 ticks of CPU are exactly 0.01 of a core, 11 ticks are 0.011.
    struct Case { int32_t pid; uint64_t ticks; double inRate; double outRate; bool active; };
    // Pairs on both sides of the limits. A CPU share of exactly 0.01 is not activity, and neither
    // is 1024 bytes/s each way, 2048 together; 0.011 of a core or 2100 bytes/s together is.
    const std::vector<Case> cases{{800, 10, 0, 0, false},    {801, 11, 0, 0, true},
                                  {802, 0, 1024, 1024, false}, {803, 0, 1500, 600, true}};
    ProcessCollector::NetworkRates network;
    for (const auto& c : cases) {
        rig.proc.put(node(c.pid));
        network[c.pid] = {c.inRate, c.outRate};
    }
    rig.proc.put({.pid = 810, .comm = "gzip", .exe = "/usr/bin/gzip"}); // busy but no developer process
    // Sets the CPU baseline at time 0, so the ticks written next are spread over 10 s.
    rig.sample(0, {}, false, &network);
    for (const auto& c : cases) {
        auto p = node(c.pid);
        p.cpuTicks = c.ticks;
        rig.proc.put(p);
    }
    rig.proc.put({.pid = 810, .comm = "gzip", .cpuTicks = 500, .exe = "/usr/bin/gzip"});
    auto out = rig.sample(10, {}, false, &network);
    for (const auto& c : cases)
        EXPECT_EQ(rig.collector.activity(c.pid, 10).sinceActive.has_value(), c.active) << c.pid;
    // Asking at 12 with no new sample still counts the time observed up to then. An empty first
    // value means that no activity was seen, not that the process is unknown.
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

    // The four differ in one thing at a time: 900 listens inside a project, 901 listens outside
    // one, 902 is in a project without listening, and 903 is a developer tool that does not
    // listen. The project is found by going up from the working folder, here from webshop/src to
    // the package.json in webshop.
    auto out = rig.sample(0, {900, 901});
    const auto* server = find(out, 900);
    EXPECT_TRUE(server->isDevProcess) << "a listener with a project is a developer process";
    EXPECT_EQ(server->devKind, "myserver-main") << "named after the process, not its project";
    EXPECT_EQ(server->projectKey, work / "webshop");
    EXPECT_EQ(server->cwd, work / "webshop/src");
    // The developer mark of 900 is worked out from listening and having a project, and is not
    // stored among its cached facts.
    EXPECT_FALSE(rig.collector.tracked().at(900).statics.dev) << "its classification stays empty";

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
    // Drops the cached folder for one pid; the new one is read by the next sample, without a
    // refresh for everybody.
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
    // Same pid and same start time but another program: exec replaces the program without starting
    // a new process. The facts must be read again while the counters go on, (300 - 100) ticks over
    // 2 s = 1.0.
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
    // The entry's Exec names editor-launcher while the process runs /opt/editor, so the executable
    // leads to no entry. The first sample therefore gives "exe:editor", and the unit's name, which
    // contains org.example.Editor, is what links the process to this file.
    const std::string entry = rig.home.write("share/applications/org.example.Editor.desktop",
                                             "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor-launcher\n");
    const std::string shell = "/user.slice/user-1000.slice/user@1000.service/session.slice/shell.service";
    const std::string unit = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Editor-42.scope";
    // Start times count ticks from the fake boot, so this converts the present moment and makes
    // the process newly started by the real clock. The other one has the default start, 10 s after
    // that boot, and is long past its first moments.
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

using test::Burner;

// Two samples 1.5 s apart. Besides the collector's figure, the cores the process was given
// meanwhile by its kernel CPU clock: a loaded machine (other builds) lends a busy loop less than
// a core, and the collector must show what it got.
struct BusyReading {
    ProcessCollector::Output output;
    // -1 marks a reading that could not be taken, since a real figure is not negative.
    double given = -1; // cores between the two samples
    double spent = -1; // CPU seconds since the start, at the second sample
    // How far the collector's figure may stray from `given`: it reads the process somewhere inside
    // each sample, so a slow sample (a sanitizer build, a loaded machine) shifts its window.
    double slack = 0;
};

BusyReading sampleTwice(ProcessCollector& collector, pid_t pid) {
    clockid_t clock{};
    // Fails when the process is gone, and then the default reading with its -1 values is returned.
    if (::clock_getcpuclockid(pid, &clock) != 0) return {};
    auto cpuSeconds = [clock] {
        timespec ts{};
        ::clock_gettime(clock, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    };
    const ProcessCollector::GPUShares gpu;
    const double t1 = Monotonic::now(), c1 = cpuSeconds();
    // Sets the baseline, or replaces an older one, so that the next sample covers the same window
    // as c1 to c2. Its output is not needed.
    collector.sample(t1, nullptr, &gpu, false, {});
    const double firstTook = Monotonic::now() - t1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double t2 = Monotonic::now(), c2 = cpuSeconds();
    auto output = collector.sample(t2, nullptr, &gpu, false, {});
    const double secondTook = Monotonic::now() - t2;
    // The slack is a fixed 0.1 plus the slower sample's share of the window: 0.15 s out of 1.5 s
    // adds another 0.1 and allows 0.2 of a core. Time spent in a sample counts because the
    // process's ticks may be read at its start or at its end.
    return {std::move(output), (c2 - c1) / (t2 - t1), c2, 0.1 + std::max(firstTook, secondTook) / (t2 - t1)};
}

} // namespace

TEST(ProcessCollector, ABusyChildShowsAboutOneCore) {
    Burner burner;
    ASSERT_GT(burner.pid, 0);
    test::TempDir home;
    ProcessCollector collector({.env = Env::make(home.path())});
    const ProcessCollector::GPUShares gpu;
    auto first = collector.sample(Monotonic::now(), nullptr, &gpu, false, {});
    ASSERT_TRUE(find(first, burner.pid));
    EXPECT_EQ(find(first, burner.pid)->cpu, 0);
    auto [second, given, spent, slack] = sampleTwice(collector, burner.pid);
    const auto* busy = find(second, burner.pid);
    ASSERT_TRUE(busy);
    EXPECT_NEAR(busy->cpu, given, slack);
    // The slack grows on a slow machine and could then accept a figure near 0, so half of the
    // given share is demanded as well.
    EXPECT_GT(busy->cpu, 0.5 * given) << "what the kernel gave it, however loaded the machine";
    EXPECT_EQ(busy->state, "Running");
    EXPECT_NEAR(second.lifetimeCPUSeconds.at(burner.pid), spent, 0.2);
    EXPECT_LT(find(second, ::getpid())->cpu, 0.5);
}

// Run as an ordinary user, a busy root-owned process shows its core and its memory: only its disk
// I/O is withheld.
TEST(ProcessCollector, ARootOwnedBusyProcessSeenByAnOrdinaryUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    Burner burner; // forked before the drop, so it stays root's
    ASSERT_GT(burner.pid, 0);
    const pid_t busy = burner.pid;
    // The checks are gathered into one number, a bit for each group: a result of 5 means that
    // groups 1 and 4 failed. The six bits add up to 63 at most, so 101 stands apart and says that
    // the process was not listed or its CPU clock could not be read.
    const int bits = test::asOrdinaryUser([&] {
        ProcessCollector collector({.env = Env::make("/nonexistent")});
        auto [out, given, spent, slack] = sampleTwice(collector, busy);
        int failures = 0;
        const auto* root = find(out, busy);
        if (!root || given < 0) return 101;
        if (root->uid != 0 || !root->isRestricted || root->memoryIsRSS) failures |= 1;
        if (root->memory == 0) failures |= 2;
        // Written as a negated condition so that a NaN counts as a failure too. The floor of 0.02
        // refuses a run in which the process got almost no CPU, where a collector stuck at 0 would
        // otherwise be within the slack.
        if (!(std::fabs(root->cpu - given) < slack && root->cpu > 0.5 * given && given > 0.02)) {
            std::fprintf(stderr, "cpu %.3f, given %.3f, slack %.3f\n", root->cpu, given, slack);
            failures |= 4;
        }
        if (out.restrictedCount < 1 || std::fabs(out.lifetimeCPUSeconds[busy] - spent) > 0.2) failures |= 8;
        if (root->diskReadTotal != 0 || root->diskWriteRate != 0) failures |= 16;
        // The collector's own process is the counterpart: it runs as the ordinary user, so it must
        // be listed without the restriction.
        const auto* self = find(out, ::getpid());
        if (!self || self->isRestricted) failures |= 32;
        return failures;
    });
    EXPECT_EQ(bits, 0) << "failure bits";
}
