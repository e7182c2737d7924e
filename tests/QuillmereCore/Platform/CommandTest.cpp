/*
 * Runs small shell scripts through Command and checks what comes back: captured text, exit status
 * or signal, and the flags for time-out, truncation and stopping. Each script is written into a
 * temporary folder, and scripts that must be traced afterwards write their process ID to a file
 * named by an argument. The helpers then look in /proc for anything still alive in that process
 * group, and ask the kernel whether this test process has children left. That last question covers
 * the whole process, so it is asked only after the runs of a test have returned and its threads
 * are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <dirent.h>
#include <sys/wait.h>

#include "Platform/Command.h"
#include "Platform/Linux/FileRead.h"
#include "Utilities/TextNumbers.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace std::chrono_literals;

namespace {

// Writes the body under a shell shebang and returns the path, ready to launch. A second call with
// the same name in the same folder replaces the script.
std::string script(const test::TempDir& dir, const std::string& name, const std::string& body) {
    auto path = dir.write(name, "#!/bin/sh\n" + body + "\n");
    // The owner's execute bit is what lets Command start the file; the garbage case below sets it
    // by hand for the same reason.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    return path;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Live (not zombie) processes whose group is `group`, from /proc.
std::vector<int> liveMembers(int group) {
    std::vector<int> members;
    DIR* proc = ::opendir("/proc");
    if (!proc) return members;
    while (auto* entry = ::readdir(proc)) {
        // Entries of /proc that are not process IDs do not parse as numbers and are skipped.
        auto pid = Text::parseInt(entry->d_name);
        if (!pid) continue;
        auto stat = FileRead::file("/proc/" + std::string(entry->d_name) + "/stat");
        // A process may end between the directory listing and this read, so a missing stat file is
        // normal.
        if (!stat) continue;
        // The command name sits in parentheses and may itself contain ")" or spaces, so fields are
        // counted from the last one. For "42 (my) tool) S 7 42 0", the state is S, rest starts at
        // "7 42 0", and the group is read from "42 0".
        auto close = stat->rfind(')');
        if (close == std::string::npos || close + 2 >= stat->size()) continue;
        // After ")": state, ppid, pgrp.
        char state = (*stat)[close + 2];
        std::string_view rest(stat->data() + close + 4);
        auto space = rest.find(' ');
        if (space == std::string_view::npos) continue;
        auto pgrp = Text::parseInt(rest.substr(space + 1));
        // A zombie still has a /proc entry until its parent reaps it, but it no longer runs, so it
        // does not count as a survivor.
        if (pgrp == group && state != 'Z' && state != 'X') members.push_back(static_cast<int>(*pid));
    }
    ::closedir(proc);
    return members;
}

// A process sent SIGKILL dies when the kernel next schedules it; allow for that moment.
std::vector<int> survivors(int group) {
    // Polls up to 100 times, 10 ms apart, so a group that really survives costs about a second
    // before its members are returned.
    auto members = liveMembers(group);
    for (int i = 0; i < 100 && !members.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        members = liveMembers(group);
    }
    return members;
}

// waitid fails when the process has no children at all. With WNOHANG it also returns 0 for a child
// that is still running, so true means any child is left, finished or not. WNOWAIT leaves the
// child's status in place, so asking does not reap it.
bool hasUnreapedChild() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// The script writes its ID at its own pace, so this retries for about a second and gives -1 if no
// number ever appears.
int pidFrom(const std::string& file) {
    for (int i = 0; i < 100; ++i) {
        if (auto pid = FileRead::integer(file)) return static_cast<int>(*pid);
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

} // namespace

TEST(Command, CapturesStandardOutputOnly) {
    test::TempDir dir;
    struct Case {
        std::string name, body;
        std::vector<std::string> arguments;
        std::string expected;
        std::optional<int> status;
        std::optional<int> signal;
    };
    // Fields left out of a row are empty: "fails" expects status 3 and no signal, "killed" signal
    // 9 and no status. "stdin" only finishes if cat meets end of input at once. In "invalid", the
    // lone byte \377 and the cut-off sequence \342\202 each become one U+FFFD; the expected
    // literal is split so that "b" and "c" are not read as further hex digits.
    const std::vector<Case> cases = {
        {"fails", "echo printed; exit 3", {}, "printed\n", 3},
        {"killed", "echo before; kill -9 $$", {}, "before\n", std::nullopt, 9},
        {"silent", "exit 0", {}, "", 0},
        {"stderr", "echo out; echo err >&2", {}, "out\n", 0},
        {"stdin", "cat; echo done", {}, "done\n", 0},
        {"invalid", "printf 'a\\377b\\342\\202c'", {}, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c", 0},
        {"locale", "echo \"$LC_ALL\"", {}, "C\n", 0},
        {"literal", "for a in \"$@\"; do echo \"[$a]\"; done", {"$HOME; echo x", "*", ""}, "[$HOME; echo x]\n[*]\n[]\n", 0},
    };
    for (const auto& c : cases) {
        auto path = script(dir, c.name, c.body);
        auto result = Command::execute(path, c.arguments, 5);
        ASSERT_TRUE(result) << c.name;
        EXPECT_FALSE(result->timedOut) << c.name;
        EXPECT_EQ(result->exitStatus, c.status) << c.name;
        EXPECT_EQ(result->signal, c.signal) << c.name;
        // The text form does not depend on success: "fails" and "killed" still give what they
        // printed.
        EXPECT_EQ(Command::run(path, c.arguments, 5), c.expected) << c.name;
    }
    EXPECT_FALSE(hasUnreapedChild());
}

TEST(Command, StartsNothingWithoutAnExecutableFile) {
    test::TempDir dir;
    // No execute permission is set here, unlike in script(). Had the file run anyway, the marker
    // would exist.
    auto plain = dir.write("plain", "#!/bin/sh\ntouch \"$1\"\n");
    auto marker = dir / "ran";
    EXPECT_FALSE(Command::execute(plain, {marker}, 5));
    EXPECT_FALSE(std::filesystem::exists(marker));

    auto tool = script(dir, "tool", "touch \"$1\"");
    EXPECT_FALSE(Command::execute(dir / "missing", {}, 5));
    EXPECT_FALSE(Command::execute(dir.path(), {}, 5)) << "a folder";
    EXPECT_FALSE(Command::execute("tool", {marker}, 5)) << "relative paths are never searched";
    EXPECT_FALSE(Command::execute("", {}, 5));
    EXPECT_FALSE(std::filesystem::exists(marker));

    auto garbage = dir.write("garbage", "\x01\x02 not a program");
    std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
    EXPECT_FALSE(Command::execute(garbage, {}, 5)) << "launch fails";
    EXPECT_FALSE(hasUnreapedChild());
}

TEST(Command, ReadsOutputLargerThanAPipeAndHonoursTheCap) {
    test::TempDir dir;
    // 3 MiB, far beyond a pipe's 64 KiB buffer.
    auto big = script(dir, "big", "head -c 3145728 /dev/zero");
    auto full = Command::execute(big, {}, 10);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->output.size(), 3145728u);
    EXPECT_FALSE(full->truncated);
    EXPECT_FALSE(full->timedOut);

    auto capped = Command::execute(big, {}, 10, {.bytes = 1000});
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->output.size(), 1000u);
    EXPECT_TRUE(capped->truncated);
    EXPECT_FALSE(capped->timedOut) << "the rest is drained, so the tool is not stalled";
    EXPECT_EQ(capped->exitStatus, 0);
}

// No run can forget the cap: a tool that prints more than it keeps its first bytes, and the text
// form, which callers parse whole, gives nothing rather than a cut document.
TEST(Command, EveryRunHasTheDefaultCap) {
    test::TempDir dir;
    // Three MiB over the cap, so the output is cut whatever the cap's value is.
    const size_t flood = Command::kDefaultOutputCap + 3 * 1024 * 1024;
    auto flooding = script(dir, "flooding", "printf '{\\n'; head -c " + std::to_string(flood) + " /dev/zero | tr '\\0' x");
    auto result = Command::execute(flooding, {}, 20);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output.size(), Command::kDefaultOutputCap);
    EXPECT_EQ(result->output.substr(0, 3), "{\nx");
    EXPECT_TRUE(result->truncated);
    EXPECT_EQ(result->exitStatus, 0);
    EXPECT_EQ(Command::run(flooding, {}, 20), std::nullopt);
}

TEST(Command, ATailKeepsTheLastBytesOfAnyLength) {
    test::TempDir dir;
    struct Case {
        size_t lines;
        bool truncated;
    };
    // Around the cap and far past it (the kept buffer is trimmed many times over).
    for (const Case& c : std::vector<Case>{{10, false}, {200, true}, {200'000, true}}) {
        auto counting = script(dir, "counting", "seq 1 " + std::to_string(c.lines));
        std::string all;
        for (size_t i = 1; i <= c.lines; ++i) all += std::to_string(i) + "\n";
        auto result = Command::execute(counting, {}, 20, {.bytes = 500, .keep = Command::OutputLimit::Keep::tail});
        ASSERT_TRUE(result) << c.lines;
        EXPECT_EQ(result->truncated, c.truncated) << c.lines;
        // Ten lines are 21 bytes and stay whole; the min keeps the subtraction from wrapping below
        // zero there. 200 lines are 692 bytes, so the first 192 go and the kept text starts at
        // "68".
        EXPECT_EQ(result->output, all.substr(all.size() - std::min<size_t>(all.size(), 500))) << c.lines;
        EXPECT_EQ(result->exitStatus, 0) << c.lines;
    }
}

TEST(Command, TimeLimitEndsTheWholeGroupAndReapsIt) {
    test::TempDir dir;
    const double limit = 0.5;
    // Generous slack for a loaded machine; the point is that nothing waits for the tool's 30 s.
    const double bound = limit + Command::kTerminationGrace + 2.0;
    struct Case {
        std::string name, body;
        bool termSeen; // whether the polite request reached the tool before it was killed
    };
    // An ignored SIGTERM is inherited by child processes and survives exec, so the sleeps in
    // "deaf" and "grandchild" ignore it too. "polite" sleeps in short steps because a shell runs
    // its trap only once the foreground command has ended.
    const std::vector<Case> cases = {
        {"deaf", "trap '' TERM; echo $$ > \"$1\"; echo partial; sleep 30; echo never", false},
        {"polite", "trap 'echo term > \"$1.term\"; exit 0' TERM; echo $$ > \"$1\"; while :; do sleep 0.05; done", true},
        // The tool exits at once, but a grandchild deaf to SIGTERM keeps the pipe open.
        {"grandchild", "echo $$ > \"$1\"; (trap '' TERM; echo $$ > \"$1.child\"; exec sleep 30) & exit 0", false},
    };
    for (const auto& c : cases) {
        auto path = script(dir, c.name, c.body);
        auto pidFile = dir / (c.name + ".pid");
        auto start = std::chrono::steady_clock::now();
        auto result = Command::execute(path, {pidFile}, limit);
        double elapsed = secondsSince(start);
        ASSERT_TRUE(result) << c.name;
        EXPECT_TRUE(result->timedOut) << c.name;
        EXPECT_GE(elapsed, limit - 0.05) << c.name;
        EXPECT_LT(elapsed, bound) << c.name;
        int group = pidFrom(pidFile);
        ASSERT_GT(group, 0) << c.name;
        // The script's own process ID serves as the group number, which relies on Command starting
        // each tool as leader of a new group.
        EXPECT_EQ(survivors(group), std::vector<int>{}) << c.name << ": nothing of the group may survive";
        if (c.name == "grandchild") {
            int grandchild = pidFrom(pidFile + ".child");
            ASSERT_GT(grandchild, 0);
            auto stat = FileRead::file("/proc/" + std::to_string(grandchild) + "/stat");
            EXPECT_TRUE(!stat || stat->find(") Z") != std::string::npos) << "grandchild still alive";
            EXPECT_EQ(result->exitStatus, 0) << "the tool itself had exited normally";
        }
        EXPECT_EQ(std::filesystem::exists(pidFile + ".term"), c.termSeen) << c.name;
        start = std::chrono::steady_clock::now();
        // "deaf" had already printed "partial" by then, and even that is withheld.
        EXPECT_FALSE(Command::run(path, {pidFile}, limit)) << c.name << ": a time-out gives no text";
        EXPECT_LT(secondsSince(start), bound) << c.name;
    }
    EXPECT_FALSE(hasUnreapedChild());
}

// A stop asked for while a tool runs ends its group at once, long before its time limit.
TEST(Command, AStopEndsTheRun) {
    test::TempDir dir;
    auto path = script(dir, "hangs", "echo $$ > \"$1\"; sleep 120");
    auto pidFile = dir / "hangs.pid";
    std::stop_source stop;
    std::thread stopper([&] {
        // Once the tool runs (a generous guard for a loaded machine).
        for (int i = 0; i < 6000 && !std::filesystem::exists(pidFile); ++i) std::this_thread::sleep_for(10ms);
        stop.request_stop();
    });
    // With a limit of 600 seconds, only the stop request can end this run within the test's time.
    auto result = Command::execute(path, {pidFile}, 600, {}, Command::StandardError::discard, stop.get_token());
    // Joined before the first ASSERT, which returns from the test on failure; destroying a thread
    // that is still joinable would terminate the program.
    stopper.join();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->stopped);
    EXPECT_FALSE(result->timedOut);
    EXPECT_EQ(survivors(pidFrom(pidFile)), std::vector<int>{});
    EXPECT_FALSE(Command::run(path, {pidFile}, 600, stop.get_token())) << "stopped before it starts";
    EXPECT_FALSE(hasUnreapedChild());
}

TEST(Command, ConcurrentRunsKeepTheirOwnPipes) {
    test::TempDir dir;
    auto echo = script(dir, "echo", "echo \"$1\"");
    auto slow = script(dir, "slow", "sleep 3; echo slow");
    // A slow tool launched on another thread must never inherit a quick run's pipe, or the
    // quick run would wait for the slow tool's end.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            if (Command::run(slow, {}, 10) != "slow\n") failed = true;
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                auto text = std::to_string(t) + "-" + std::to_string(i);
                auto start = std::chrono::steady_clock::now();
                // The 2-second bound lies below the slow tool's 3-second sleep, so a quick run
                // held up by an inherited pipe exceeds it.
                if (Command::run(echo, {text}, 10) != text + "\n" || secondsSince(start) > 2.0) failed = true;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(failed);
    EXPECT_FALSE(hasUnreapedChild());
}
