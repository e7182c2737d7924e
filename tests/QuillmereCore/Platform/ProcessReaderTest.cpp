/*
 * Exercises the parsing of /proc texts and the reader built on it, first over a fixture tree with
 * known numbers, then over live children that rename themselves, grow, change owner and end. The
 * live tests sample repeatedly through one reader, because it keeps files open between samples and
 * may answer from an earlier reading; keptDescriptors() shows what it holds, and
 * keepFilesOf(allPIDs()) is the pass that lets go of ended processes. NamedChild and ObedientChild
 * report through a pipe, so a sample follows the child's action instead of racing it. Choosing a
 * pid or switching users takes root, and those parts are left out without it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <linux/sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/PidFd.h"
#include "Platform/Linux/ProcPid.h"
#include "Platform/Linux/ProcessSignal.h"
#include "Platform/MachTime.h"
#include "Platform/ProcessReader.h"
#include "support/TempDir.h"
#include "support/OrdinaryUser.h"

using namespace quillmere;

namespace {

const FsRoot kFixture{QUILLMERE_FIXTURES "/processes"};
// Has to equal the boot time recorded in the fixture tree: expected start times are this plus the
// start ticks turned into seconds.
constexpr Date kFixtureBoot = 1700000000;

// schedstat is kept open beside the other files where the kernel has it.
const size_t kSchedstat = ::access("/proc/self/schedstat", R_OK) == 0 ? 1 : 0;

} // namespace

// A process may put spaces and parentheses in its own name, so the fields can't be found by
// splitting at blanks from the start. Counted from the last ")", "3000 (a) b (c) T 2250" gives the
// name "a) b (c", state T and parent 2250; stopping at the first ")" would take "b" for the state.
TEST(ProcPid, StatSplitsAfterTheLastParenthesis) {
    auto stat = ProcPid::parseStat(
        "3000 (a) b (c) T 2250 3000 3000 0 -1 2129984 100 0 2 0 17 4 0 0 20 0 3 0 9700 1048576 100 0\n");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->comm, "a) b (c");
    EXPECT_EQ(stat->state, 'T');
    EXPECT_EQ(stat->ppid, 2250);
    EXPECT_EQ(stat->utime, 17u);
    EXPECT_EQ(stat->stime, 4u);
    EXPECT_EQ(stat->threads, 3);
    EXPECT_EQ(stat->startTicks, 9700u);
    EXPECT_EQ(stat->minflt, 100u);
    EXPECT_EQ(stat->majflt, 2u);
    EXPECT_EQ(stat->vsize, 1048576u);
    EXPECT_EQ(stat->rss, 100u);
    EXPECT_TRUE(stat->isKernelThread());

    // Broken text yields nothing at all instead of a half-filled result. The samples are an empty
    // text, a name that isn't closed, a line that ends too soon, a state of two letters and a
    // parent that is no number.
    for (const char* broken : {"", "12 (x S 1 2", "12 (x) S 1 2 3", "12 (x) SS 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5",
                               "12 (x) S one 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5"})
        EXPECT_FALSE(ProcPid::parseStat(broken)) << broken;
}

TEST(ProcPid, StatusIOCmdlineAndCgroup) {
    auto status = ProcPid::parseStatus("Name:\tx\nUid:\t1000\t0\t0\t0\nRssAnon:\t  120 kB\nRssShmem:\t8 kB\n");
    EXPECT_EQ(status.uid, 1000u) << "the real uid is the first field";
    EXPECT_EQ(status.rssAnonKB, 120u);
    EXPECT_EQ(status.rssShmemKB, 8u);
    // A missing RssAnon line is told apart from a value of zero: the field stays empty.
    EXPECT_EQ(ProcPid::parseStatus("Name:\tkthreadd\nUid:\t0\t0\t0\t0\n").rssAnonKB, std::nullopt);

    auto io = ProcPid::parseIO("rchar: 9\nwchar: 9\nread_bytes: 4096\nwrite_bytes: 8192\ncancelled_write_bytes: 4096\n");
    // Cancelled writes are not subtracted: 8192 written with 4096 cancelled still counts as 8192.
    EXPECT_EQ(io, (ProcPid::IO{.readBytes = 4096, .writeBytes = 8192}));
    EXPECT_FALSE(ProcPid::parseIO("rchar: 9\n"));

    using Args = std::vector<std::string>;
    struct Case { std::string text; Args expected; };
    // A NUL ends an argument, so the seven bytes of the first case give "a", "b c" and an empty
    // third. Text without a NUL is one argument, a lone NUL is one empty argument, and no text is
    // no arguments. The lengths are spelled out because a std::string built from a bare literal
    // would stop at its first NUL.
    for (const auto& c : std::vector<Case>{{std::string("a\0b c\0\0", 7), {"a", "b c", ""}},
                                           {std::string("sshd: me [priv]"), {"sshd: me [priv]"}},
                                           {std::string("\0", 1), {""}},
                                           {"", {}}})
        EXPECT_EQ(ProcPid::splitCmdline(c.text), c.expected);

    EXPECT_EQ(ProcPid::cgroupPath("0::/user.slice/user-1000.slice/session-3.scope\n"),
              "/user.slice/user-1000.slice/session-3.scope");
    EXPECT_EQ(ProcPid::cgroupPath("12:name=systemd:/system.slice/cron.service\n4:memory:/x\n0::/\n"),
              "/system.slice/cron.service")
        << "a hybrid system keeps systemd's units in the v1 hierarchy";
    EXPECT_EQ(ProcPid::cgroupPath("0::/\n"), "/");
    // A line of another v1 controller is no substitute: the answer is absent, not "/x".
    EXPECT_FALSE(ProcPid::cgroupPath("4:memory:/x\n"));
}

TEST(ProcessReader, StatesAndLabels) {
    struct Case { char state; uint32_t status; const char* label; };
    for (auto c : std::vector<Case>{{'R', 2, "Running"}, {'S', 3, "Sleeping"}, {'D', 3, "Sleeping"},
                                    {'I', 3, "Sleeping"}, {'T', 4, "Stopped"}, {'t', 4, "Stopped"},
                                    {'Z', 5, "Zombie"}, {'X', 5, "Zombie"}, {'?', 0, "Unknown"}}) {
        ProcessReader::BSDInfo info{.status = ProcPid::statusCode(c.state)};
        EXPECT_EQ(info.status, c.status) << c.state;
        EXPECT_EQ(info.stateLabel(), c.label) << c.state;
        EXPECT_EQ(info.isZombie(), c.status == 5);
    }
    // None of the letters above gives 1 or 6, so the labels of these two codes are checked on
    // hand-made values.
    EXPECT_EQ(ProcessReader::BSDInfo{.status = 1}.stateLabel(), "Starting");
    EXPECT_EQ(ProcessReader::BSDInfo{.status = 6}.stateLabel(), "Unknown");
}

TEST(ProcessReader, FixtureTable) {
    ProcessReader reader(kFixture);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.bootTime(), kFixtureBoot);

    auto pids = reader.allPIDs();
    // A directory listing comes in no promised order, so the pids are sorted before they are
    // compared.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<int32_t>{1,    2,    45,   400,  410,  1000, 1100, 1200, 2000,
                                          2001, 2100, 2150, 2160, 2170, 2240, 2250, 2300, 2400,
                                          2401, 2500, 2600, 2700, 2800, 2900, 3000}))
        << "only numeric entries";

    auto shell = reader.bsdInfo(1100);
    ASSERT_TRUE(shell);
    EXPECT_EQ(*shell, (ProcessReader::BSDInfo{.pid = 1100, .ppid = 1000, .uid = 1000, .name = "gnome-shell",
                                              .status = 3, .startTicks = 3100,
                                              .startTime = kFixtureBoot + MachTime::seconds(3100)}));
    // The footprint is the sum of two kB figures turned into bytes: 290000 * 1024 = 296960000.
    // Zero bytes written is a real reading here; a refused io file leaves disk empty instead, as
    // pid 2600 shows further down.
    EXPECT_EQ(reader.usage(1100), (ProcessReader::Usage{.cpuTicks = 12000,
                                                        .footprint = (250000 + 40000) * 1024ull,
                                                        .disk = ProcPid::IO{.readBytes = 1 << 20, .writeBytes = 0}}));
    EXPECT_EQ(reader.threadCount(1100), 20);
    EXPECT_EQ(reader.path(1100), "/usr/bin/gnome-shell");
    EXPECT_EQ(reader.arguments(1100), (std::vector<std::string>{"/usr/bin/gnome-shell"}));
    EXPECT_EQ(reader.cgroup(1100), "/user.slice/user-1000.slice/user@1000.service/session.slice/org.gnome.Shell@wayland.service");

    // One sample has to agree with what the separate calls report, field for field.
    auto sample = reader.sample(1100);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->info, *shell);
    EXPECT_EQ(sample->usage, reader.usage(1100));
    EXPECT_EQ(sample->threads, 20);

    auto odd = reader.bsdInfo(3000);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->name, "a) b (c");
    EXPECT_EQ(odd->stateLabel(), "Stopped");

    auto worker = reader.sample(45);
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->info.isKernelThread);
    EXPECT_EQ(worker->info.name, "kworker/0:1-events");
    EXPECT_EQ(worker->usage.footprint, 0u) << "kernel threads own no memory of their own";
    EXPECT_FALSE(reader.path(45));
    // An empty list, not an absent one: the process exists but has no command line. A pid that
    // doesn't exist gives no list at all, as the next test checks.
    EXPECT_EQ(reader.arguments(45), std::vector<std::string>{});
    EXPECT_TRUE(reader.bsdInfo(2800)->isZombie());

    // Linux adds " (deleted)" to the exe link once the file behind it is replaced or removed; the
    // path is expected without that ending.
    EXPECT_EQ(reader.path(2900), "/home/me/.cache/upd/updater") << "a replaced executable keeps its name";
    EXPECT_EQ(reader.currentDirectory(2900), "/home/me/.cache/upd");
}

TEST(ProcessReader, RefusedAndVanishedReadsAreAbsent) {
    ProcessReader reader(kFixture);
    // Another user's process: io, exe and cwd refused; the table facts, CPU time and memory
    // still readable.
    auto other = reader.sample(2600);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->info.uid, 1001u);
    // disk is left out of the expected value and so stays empty, which is different from an IO of
    // two zeros. CPU time and footprint are still compared in full, so a refused io file must not
    // cost the rest of the reading.
    EXPECT_EQ(other->usage, (ProcessReader::Usage{.cpuTicks = 5, .footprint = 5000 * 1024}));
    EXPECT_TRUE(other->usage.isRestricted()) << "io refused marks the process restricted";
    EXPECT_EQ(other->threads, 1);
    EXPECT_EQ(reader.usage(2600), other->usage);
    EXPECT_FALSE(reader.path(2600));
    EXPECT_FALSE(reader.currentDirectory(2600));
    EXPECT_EQ(reader.arguments(2600), (std::vector<std::string>{"vim", "notes.md"}));

    // 99999 has no entry in the fixture tree, while 0 and -4 can't name a process at all. Both
    // kinds end in an absent result from each call.
    for (int32_t pid : {99999, 0, -4}) {
        EXPECT_FALSE(reader.bsdInfo(pid)) << pid;
        EXPECT_FALSE(reader.sample(pid)) << pid;
        EXPECT_FALSE(reader.usage(pid)) << pid;
        EXPECT_FALSE(reader.path(pid)) << pid;
        EXPECT_FALSE(reader.arguments(pid)) << pid;
        EXPECT_FALSE(reader.threadCount(pid)) << pid;
        EXPECT_FALSE(reader.currentDirectory(pid)) << pid;
        EXPECT_FALSE(reader.cgroup(pid)) << pid;
    }

    // A root that doesn't exist leaves the reader closed; its calls then give empty results, and
    // the caller needs no check of its own before asking.
    ProcessReader missing(FsRoot{"/nonexistent-root"});
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.allPIDs().empty());
    EXPECT_FALSE(missing.bsdInfo(1));
}

TEST(ProcessReader, UserNames) {
    EXPECT_EQ(ProcessReader::userName(0), "root");
    // A uid without an account is shown as its decimal digits.
    EXPECT_EQ(ProcessReader::userName(3999999999u), "3999999999");
    EXPECT_EQ(ProcessReader::responsiblePID(4242), 4242);
}

TEST(ProcessReader, ReadsASpawnedChild) {
    test::TempDir dir;
    const std::vector<std::string> args{"/bin/sh", "-c", "read line", "quillmere-child", "two words", ""};
    // Taken before the fork, so the child's start time, worked out from boot time and ticks, can
    // be held against it to within a second.
    const Date before = Clock::now();
    test::WaitingChild child(args, dir.path());
    ASSERT_GT(child.pid, 0);

    ProcessReader reader;
    // The fork is visible before the exec; wait until the child runs the shell.
    std::optional<std::vector<std::string>> seen;
    // Up to 200 looks 10 ms apart, about two seconds. An empty optional differs from args too, so
    // the loop also goes on while nothing can be read yet; if time runs out, the comparison below
    // fails and shows the last reading.
    for (int i = 0; i < 200 && seen != args; ++i) {
        seen = reader.arguments(child.pid);
        if (seen != args) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, args) << "arguments keep their spaces and the empty last one";

    // The kernel reports working directory and executable with links resolved. The temporary
    // folder may lie behind a link, and /bin/sh is often one itself, so the expected paths are
    // resolved as well.
    char real[PATH_MAX];
    ASSERT_TRUE(::realpath(dir.path().c_str(), real));
    EXPECT_EQ(reader.currentDirectory(child.pid), std::string(real));
    ASSERT_TRUE(::realpath("/bin/sh", real));
    EXPECT_EQ(reader.path(child.pid), std::string(real));

    auto sample = reader.sample(child.pid);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->info.ppid, ::getpid());
    EXPECT_EQ(sample->info.uid, ::getuid());
    EXPECT_FALSE(sample->info.isKernelThread);
    EXPECT_NEAR(sample->info.startTime, before, 1.0);
    EXPECT_FALSE(sample->usage.isRestricted()) << "our own child is never restricted";
    EXPECT_GE(sample->threads.value_or(0), 1);

    auto pids = reader.allPIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
}

// Root reads every io file; an ordinary user reading root's process must find it restricted, with
// its CPU time and memory still there.
TEST(ProcessReader, AnotherUsersProcessIsRestricted) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    // Taken before switching users: inside the lambda getpid() names another process, which is
    // used further down as the reader's own.
    const pid_t parent = ::getpid();
    const int bits = test::asOrdinaryUser([&] {
        ProcessReader reader;
        // Each check has its own bit, so the one number that comes back names the failures: 10
        // would be 2 + 8, the restriction or uid check and the path check. A missing sample
        // returns at once, as the other checks read from it.
        int failures = 0;
        auto sample = reader.sample(parent);
        if (!sample) return 1;
        if (!sample->usage.isRestricted() || sample->info.uid != 0) failures |= 2;
        if (sample->usage.footprint == 0 || !sample->threads) failures |= 4;
        if (reader.path(parent) || reader.currentDirectory(parent)) failures |= 8;
        // Read again through the files kept open: io stays refused, and is not held open.
        auto again = reader.sample(parent);
        if (!again || !again->usage.isRestricted() || again->usage.footprint == 0) failures |= 64;
        // One fewer than the 3 + kSchedstat held for a process whose io can be read: stat and
        // status stay open, and schedstat where there is one.
        if (reader.keptDescriptors() != 2 + kSchedstat) failures |= 128;
        if (!reader.arguments(parent)) failures |= 16;
        auto own = reader.usage(::getpid());
        if (!own || own->isRestricted()) failures |= 32; // its own process stays readable
        return failures;
    });
    EXPECT_EQ(bits, 0) << "failure bits";
}

namespace {

// A child that names itself and waits to be killed; with a pid given it is placed at that pid
// (clone3's set_tid, which needs root), with a uid it runs as that user (from root). pid is -1
// (and errno set) when it could not be started.
struct NamedChild {
    pid_t pid = -1;

    // The child takes its name and user first and writes its byte last, so once the constructor
    // returns with a pid above 0, both are in place and can be sampled without waiting.
    NamedChild(const char* name, pid_t at = 0, uid_t as = 0) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (at > 0) {
            pid_t wanted = at;
            clone_args args{};
            // With SIGCHLD as its exit signal the child can be waited for like a forked one, which
            // end() relies on.
            args.exit_signal = SIGCHLD;
            args.set_tid = reinterpret_cast<uint64_t>(&wanted);
            // One entry asks for the pid in the current pid namespace alone. The call fails if
            // that pid is taken, so its former holder must have been reaped before.
            args.set_tid_size = 1;
            // Without a stack or sharing flags clone3 behaves like fork: both processes go on from
            // here, the child with pid 0.
            pid = static_cast<pid_t>(::syscall(SYS_clone3, &args, sizeof args));
        } else {
            pid = ::fork();
        }
        if (pid == 0) {
            ::prctl(PR_SET_NAME, name);
            // The group goes first: once the uid has been given up, the process may no longer
            // change its gid.
            if (as != 0 && (::setresgid(as, as, as) != 0 || ::setresuid(as, as, as) != 0)) ::_exit(1);
            if (::write(ready[1], "x", 1) != 1) ::_exit(1);
            while (true) ::pause();
        }
        // Kept aside because the calls below can overwrite errno, while tests print it to say why
        // a pid could not be handed on.
        const int error = errno;
        ::close(ready[1]);
        char byte;
        // The parent has closed its own write end by now, so if the child exits early the read
        // returns 0 instead of blocking; the child is then reaped and pid becomes -1.
        if (pid > 0 && ::read(ready[0], &byte, 1) != 1) end();
        ::close(ready[0]);
        errno = error;
    }
    ~NamedChild() { end(); }

    void end() {
        // Tests call this early and the destructor calls it again, so the second call must do
        // nothing. The guard matters: kill with -1 would signal every process the caller may
        // signal, and with 0 its own process group.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

} // namespace

// Files kept open between samples belong to the process they were opened for: when it has ended
// and its pid names a new process, a sample reads the new one, never the old one's leftovers.
TEST(ProcessReader, KeptFilesNeverReadTheNextHolderOfAPid) {
    if (::geteuid() != 0) GTEST_SKIP() << "placing a process at a chosen pid needs root";
    ProcessReader reader;
    NamedChild first("first-holder");
    ASSERT_GT(first.pid, 0);
    const pid_t pid = first.pid;
    auto before = reader.sample(pid);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->info.name, "first-holder");
    ASSERT_EQ(reader.keptDescriptors(), 3 + kSchedstat) << "stat, status, io and schedstat stay open on the live /proc";

    // Killed and also reaped: as long as a zombie holds the pid, no new process can be placed
    // there.
    first.end();
    NamedChild next("next-holder", pid);
    if (next.pid < 0) GTEST_SKIP() << "the pid could not be handed on: " << std::strerror(errno);
    ASSERT_EQ(next.pid, pid);

    // No keepFilesOf comes in between, so the sample itself has to notice that the files it kept
    // belong to a process that is gone.
    auto after = reader.sample(pid);
    ASSERT_TRUE(after) << "the new holder is read afresh";
    EXPECT_EQ(after->info.name, "next-holder");
    EXPECT_GE(after->info.startTicks, before->info.startTicks);
    // Both may have started within one clock tick; their pidfd inodes, where the kernel has
    // them, differ all the same.
    if (PidFd::inodeOf(::getpid()) != 0) {
        // An inode of 0 stands for a kernel without such numbers; the check on our own pid above
        // has ruled that out.
        EXPECT_NE(before->info.inode, 0u);
        EXPECT_EQ(after->info.inode, ProcessSignal::current(pid).inode);
        EXPECT_NE(after->info.inode, before->info.inode);
    }
    EXPECT_EQ(reader.keptDescriptors(), 3 + kSchedstat) << "the old files are closed, not leaked";

    // Ending the process closes nothing in the reader by itself. The pass over the living pids
    // does, and since this reader has sampled just the one pid, the count falls to 0.
    next.end();
    reader.keepFilesOf(reader.allPIDs());
    EXPECT_EQ(reader.keptDescriptors(), 0u) << "an ended process's files close at the next pass";
}

// With one owner asked for, another user's process is left out after its stat and status: its io
// is never opened (and closed when it was open), while the owner's own are read in full.
TEST(ProcessReader, OnlyTheOwnersProcessesAreSampled) {
    ProcessReader fixture(kFixture);
    EXPECT_TRUE(fixture.sample(1100, 1000));
    EXPECT_FALSE(fixture.sample(2600, 1000)) << "user 1001's";
    EXPECT_FALSE(fixture.sample(45, 1000)) << "a kernel thread is root's";
    EXPECT_TRUE(fixture.sample(2600, 1001));

    NamedChild child("owned-child");
    ASSERT_GT(child.pid, 0);
    const uint32_t me = ::getuid();
    ProcessReader reader;
    // me + 1 is simply an owner the child doesn't have; no such account is needed.
    EXPECT_FALSE(reader.sample(child.pid, me + 1));
    EXPECT_LE(reader.keptDescriptors(), 2u) << "a pidfd, and status where the pidfd cannot tell the owner";
    auto all = reader.sample(child.pid);
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->usage.isRestricted()) << "io opened once everyone's processes are asked for";
    EXPECT_EQ(reader.keptDescriptors(), 3 + kSchedstat);
    // The same process is asked for by the wrong owner once more after its io was opened, so the
    // count must fall from 3 + kSchedstat to at most 2.
    EXPECT_FALSE(reader.sample(child.pid, me + 1));
    EXPECT_LE(reader.keptDescriptors(), 2u) << "left out again: io closed";
    auto own = reader.sample(child.pid, me);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->usage.isRestricted());

    // The first reader had met the child as left out before reading it in full; a fresh one shows
    // that no such history is needed.
    ProcessReader fresh;
    auto first = fresh.sample(child.pid, me);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->usage.isRestricted()) << "an own process has its io from the first sample";
    EXPECT_EQ(fresh.keptDescriptors(), 3 + kSchedstat);
}

// A left-out process is watched, not read: when it ends, the next pass notices, so a process of
// the user's that takes its pid is read at once; when it takes on the user's uid itself, it shows
// within a few samples.
TEST(ProcessReader, ALeftOutProcessIsWatchedUntilItEndsOrBecomesTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start processes of two users";
    const uid_t user = test::kNobody;
    ProcessReader reader;
    {
        // The block ends both children before the second half starts, which uses the same reader
        // on another process.
        NamedChild first("roots");
        ASSERT_GT(first.pid, 0);
        const pid_t pid = first.pid;
        EXPECT_FALSE(reader.sample(pid, user));
        EXPECT_LE(reader.keptDescriptors(), 2u) << "a pidfd, and status where the pidfd cannot tell the owner";
        first.end();
        NamedChild next("users", pid, user);
        if (next.pid < 0) GTEST_SKIP() << "the pid could not be handed on: " << std::strerror(errno);
        // The pass runs between the old holder's end and the new one's first sample. It has to
        // drop the "left out" verdict on this pid, or the user's own process would be skipped
        // because of its predecessor.
        reader.keepFilesOf(reader.allPIDs());
        auto sampled = reader.sample(pid, user);
        ASSERT_TRUE(sampled) << "read at the first sample after the old holder ended";
        EXPECT_EQ(sampled->info.name, "users");
    }

    int command[2];
    ASSERT_EQ(::pipe2(command, O_CLOEXEC), 0);
    const pid_t turncoat = ::fork();
    if (turncoat == 0) {
        char byte;
        // The child stays root until its byte arrives, so the first sample below finds the wrong
        // owner. Group before user again, since the uid change gives up the right to change
        // groups.
        if (::read(command[0], &byte, 1) == 1 && (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0))
            ::_exit(1);
        while (true) ::pause();
    }
    ASSERT_GT(turncoat, 0);
    EXPECT_FALSE(reader.sample(turncoat, user));
    ASSERT_EQ(::write(command[1], "u", 1), 1);
    // The write returns before the child has acted on it, so the new owner is waited for, at most
    // about five seconds. bsdInfo does the asking, which leaves the number of sample calls below
    // untouched.
    for (int i = 0; i < 500 && reader.bsdInfo(turncoat)->uid != user; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Counts the sample that succeeds: 1 if the first does, 9 if eight come back empty before it.
    // The limit of 20 ends the loop when none succeeds.
    int samples = 1;
    while (!reader.sample(turncoat, user) && samples < 20) ++samples;
    // Our own pidfd shows whether this kernel can tell a process's owner through one. If so the
    // change must show in the very first sample, otherwise by the ninth.
    uint32_t uid = 0;
    const bool toldByPidfd = PidFd::realUid(PidFd::open(::getpid()), uid) == 0;
    EXPECT_LE(samples, toldByPidfd ? 1 : 9) << "its owner is asked again on every sample, or every few";
    ::kill(turncoat, SIGKILL);
    ::waitpid(turncoat, nullptr, 0);
    ::close(command[0]);
    ::close(command[1]);
}

TEST(ProcessReader, ShortOfDescriptorsAProcessIsStillRead) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Just above the quarter kept for the rest of the program: room for the files of a few processes.
    struct rlimit low = saved;
    // Only the soft limit is lowered, and not above the hard one; as the hard limit stays as it
    // was, the old value can be put back without privileges.
    low.rlim_cur = std::min<rlim_t>(300, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The limit holds for the whole test program, so it is put back by a destructor, which also
    // runs when an assertion returns early.
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};

    ProcessReader reader;
    const auto pids = reader.allPIDs();
    reader.keepFilesOf(pids);
    for (int32_t pid : pids) reader.sample(pid);
    // 300 - 256 leaves 44 descriptors. At four files for a process with schedstat, that is room
    // for eleven processes, however many are running.
    EXPECT_LE(reader.keptDescriptors(), 300u - 256u);

    NamedChild late("late-child");
    ASSERT_GT(late.pid, 0);
    // Two rounds, because a second sample is where files kept from the first would come into play;
    // the answer must be complete in both, whether or not there was room to keep them.
    for (int round = 0; round < 2; ++round) {
        auto sample = reader.sample(late.pid);
        ASSERT_TRUE(sample) << "read with one open, read and close per file";
        EXPECT_EQ(sample->info.name, "late-child");
        EXPECT_FALSE(sample->usage.isRestricted());
    }
}

namespace {

// A child that, on a byte from the test, touches 16 MB of new memory ('m'), hands itself to
// another user ('u'), spends 30 ms of CPU time ('c'), renames itself ('n') or exits ('x'), and
// answers once done (before exiting).
struct ObedientChild {
    // 16 << 20 is 16777216 bytes, the least by which the footprint must grow after 'm'.
    static constexpr size_t kGrowth = 16 << 20;
    pid_t pid = -1;
    int commands = -1;
    int answers = -1;

    ObedientChild() {
        int down[2], up[2];
        if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            char command;
            while (::read(down[0], &command, 1) == 1) {
                if (command == 'm') {
                    void* memory = ::mmap(nullptr, kGrowth, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                    // Fresh anonymous pages take up no memory until they are written to, so the
                    // memset is what makes the footprint grow. The mapping is not released, so the
                    // growth is still there when the sample is taken.
                    if (memory != MAP_FAILED) std::memset(memory, 1, kGrowth);
                } else if (command == 'u' && ::setresuid(test::kNobody, test::kNobody, test::kNobody) != 0) {
                    ::_exit(1);
                } else if (command == 'c') {
                    timespec start{}, now{};
                    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
                    // Measured in the child's own CPU time, not by the wall clock: on a busy
                    // machine it still uses up its full 30 ms before it answers.
                    do ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
                    while ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) < 30'000'000L);
                } else if (command == 'n') {
                    ::prctl(PR_SET_NAME, "renamed");
                }
                // The command is echoed after its work is done, which is what lets a caller sample
                // straight away. For 'x' the answer comes before the exit, so the end itself still
                // has to be waited for.
                if (::write(up[1], &command, 1) != 1) ::_exit(1);
                if (command == 'x') ::_exit(0);
            }
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        commands = down[1];
        answers = up[0];
    }
    ~ObedientChild() {
        ::close(commands);
        ::close(answers);
        // Nothing was forked if pid is still -1. A child that already exited on 'x' is a zombie
        // until this waitpid, so its pid can't pass to another process during a test.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool order(char command) {
        char answer;
        // True once the child has done the work and echoed the same letter. The parent holds no
        // write end of the answer pipe, so if the child dies over a command the read ends and this
        // returns false instead of hanging.
        return ::write(commands, &command, 1) == 1 && ::read(answers, &answer, 1) == 1 && answer == command;
    }
};

} // namespace

// Between reads of status an unchanged stat stands in for it: new memory must show at the next
// sample, and a change of owner that leaves stat as it was within a few.
TEST(ProcessReader, KeptStatusFollowsMemoryAtOnceAndOwnersSoon) {
    ProcessReader reader;
    ObedientChild child;
    ASSERT_GT(child.pid, 0);
    auto before = reader.sample(child.pid);
    ASSERT_TRUE(before);
    // An extra sample with nothing asked of the child in between gives the reader an unchanged
    // stat to go by, before the growth that it must not miss.
    ASSERT_TRUE(reader.sample(child.pid));

    ASSERT_TRUE(child.order('m'));
    auto grown = reader.sample(child.pid);
    ASSERT_TRUE(grown);
    EXPECT_GE(grown->usage.footprint, before->usage.footprint + ObedientChild::kGrowth);

    if (::geteuid() != 0) return;
    ASSERT_TRUE(child.order('u'));
    std::optional<uint32_t> uid;
    // Stops at the first sample that shows the new owner and gives up after ten; uid then holds
    // the last one seen, which the check below reports.
    for (int samples = 0; samples < 10 && uid != test::kNobody; ++samples) uid = reader.sample(child.pid)->info.uid;
    EXPECT_EQ(uid, test::kNobody);
}

// A process of one thread that has not run since its last reading is answered from that reading;
// whatever it does once it runs shows at the next sample.
TEST(ProcessReader, AnIdleProcessIsReadAgainOnceItRuns) {
    ProcessReader reader;
    ObedientChild child;
    ASSERT_GT(child.pid, 0);
    using Sample = ProcessReader::Sample;
    // One order to the child, the words for a failure message, and the check that tells from the
    // samples before and after whether its effect shows.
    struct Step {
        char command;
        const char* what;
        std::function<bool(const Sample& before, const Sample& after)> shows;
    };
    const std::vector<Step> steps{
        {'c', "CPU time", [](const Sample& b, const Sample& a) { return a.usage.cpuTicks > b.usage.cpuTicks; }},
        {'m', "new memory",
         [](const Sample& b, const Sample& a) { return a.usage.footprint >= b.usage.footprint + ObedientChild::kGrowth; }},
        {'n', "a new name", [](const Sample&, const Sample& a) { return a.info.name == "renamed"; }},
    };
    // The child may still be on its way back to its read (a loaded machine can pause it there):
    // idle is two samples in a row that agree.
    const auto idle = [&] {
        std::optional<Sample> last = reader.sample(child.pid);
        // Up to 500 tries 2 ms apart, about a second at least. Samples are compared whole, so a
        // change in any compared field starts the wait over; a child that doesn't settle gives an
        // empty result, which fails the caller's assertion.
        for (int i = 0; i < 500 && last; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            auto next = reader.sample(child.pid);
            if (next == last) return next;
            last = std::move(next);
        }
        return std::optional<Sample>{};
    };
    for (const auto& step : steps) {
        // Waiting for idle first is the point: the reader then has a reading it could answer from,
        // and the single sample after the order must not be that one. There is no second try, as a
        // late change would be a failure.
        const auto before = idle();
        ASSERT_TRUE(before) << "idle before " << step.what;
        ASSERT_TRUE(child.order(step.command)) << step.what;
        const auto after = reader.sample(child.pid);
        ASSERT_TRUE(after) << step.what;
        EXPECT_TRUE(step.shows(*before, *after)) << step.what;
    }

    ASSERT_TRUE(child.order('x'));
    std::optional<Sample> ended;
    // The child answers 'x' before it exits, so its end may lag behind the order; it is polled for
    // about five seconds. The zombie stays in the process table until the destructor reaps it, so
    // the samples still find the pid.
    for (int i = 0; i < 500 && !(ended && ended->info.isZombie()); ++i) {
        ended = reader.sample(child.pid);
        if (!ended->info.isZombie()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->info.isZombie()) << "an exit is a run";
}
