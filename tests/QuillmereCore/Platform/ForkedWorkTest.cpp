#include "Platform/Linux/ForkedWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/Command.h"
#include "Platform/Linux/FileRead.h"
#include "support/Children.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace std::chrono_literals;

using Steady = std::chrono::steady_clock;

namespace {

// A volume that never answers: the work waits for ever, after leaving a line in `log`.
ForkedWork::Work silent(const std::string& log = {}) {
    return [log](const ForkedWork::Child&) {
        if (!log.empty()) std::ofstream(log, std::ios::app) << "asked\n";
        for (;;) ::pause();
        return std::string();
    };
}

ForkedWork::Work answering(std::string answer, const std::string& log = {}) {
    return [answer = std::move(answer), log](const ForkedWork::Child&) {
        if (!log.empty()) std::ofstream(log, std::ios::app) << "asked\n";
        return answer;
    };
}

size_t linesIn(const std::string& path) {
    const auto text = FileRead::file(path).value_or("");
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Children given up on end once killed here (nothing of theirs waits in the kernel).
void waitForTheLeftToEnd() {
    const auto giveUp = Steady::now() + 20s;
    while (ForkedWork::waiting() > 0 && Steady::now() < giveUp) std::this_thread::sleep_for(10ms);
}

// The time a volume given up on rests, for one test.
struct RestFor {
    explicit RestFor(double seconds) { ForkedWork::rest = seconds; }
    ~RestFor() { ForkedWork::rest = ForkedWork::kRest; }
    RestFor(const RestFor&) = delete;
    RestFor& operator=(const RestFor&) = delete;
};

} // namespace

// What each child returns comes back whole and in the order of the jobs, however long it is
// (far past what a pipe holds) and when it is empty; so do the parts it told before.
TEST(ForkedWork, EveryAnswerComesBackWhole) {
    const std::string large(3'000'000, 'x');
    const auto replies = ForkedWork::run({{.volume = "/a", .work = answering("first")},
                                          {.volume = "/b",
                                           .work = [&](const ForkedWork::Child& child) {
                                               child.tell("one");
                                               child.tell(large);
                                               child.tell("");
                                               return large;
                                           }},
                                          {.volume = "/c", .work = answering("")}},
                                         20);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0], (ForkedWork::Reply{.answer = "first"}));
    EXPECT_EQ(replies[1], (ForkedWork::Reply{.answer = large, .told = {"one", large, ""}}));
    EXPECT_EQ(replies[2], (ForkedWork::Reply{.answer = ""}));
}

// A child that goes silent is given up on after its patience, what it told before kept, while one
// that beats goes on for as long as it needs; the silent one is killed, and one that fails answers
// nothing at once.
TEST(ForkedWork, OnlyASilentChildIsGivenUpOn) {
    const auto start = Steady::now();
    const auto replies = ForkedWork::run(
        {{.volume = "/silent",
          .work =
              [](const ForkedWork::Child& child) {
                  child.tell("done before");
                  for (;;) ::pause();
                  return std::string();
              }},
         {.volume = "/beating",
          .work =
              [](const ForkedWork::Child& child) {
                  // Three times the patience, never silent for long.
                  for (const auto until = Steady::now() + 1500ms; Steady::now() < until;) {
                      child.beat();
                      std::this_thread::sleep_for(50ms);
                  }
                  return std::string("done");
              }},
         {.volume = "/failing", .work = [](const auto&) -> std::string { throw std::runtime_error("no"); }}},
        0.5);
    EXPECT_EQ(replies, (std::vector<ForkedWork::Reply>{{.told = {"done before"}}, {.answer = "done"}, {}}));
    // Bounded where a child waited for would be forever.
    EXPECT_LT(Steady::now() - start, 20s);
    // Killed, it ends, and every child is reaped once it has.
    const auto giveUp = Steady::now() + 20s;
    while ((ForkedWork::waiting() > 0 || !test::childProcesses().empty()) && Steady::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ForkedWork::waiting(), 0u);
    EXPECT_TRUE(test::childProcesses().empty());
}

// The caller's stop reaches a child at work, which then says what it stopped at (a removal
// stopped between two entries as the program quits); a child whose caller asks none is never
// stopped. The stop says so only once the child is at work.
TEST(ForkedWork, AStopAskedByTheCallerReachesAChildAtWork) {
    const test::TempDir dir;
    const std::string started = dir.path() + "/started";
    auto working = [started](const ForkedWork::Child& child) {
        std::ofstream(started) << "at work\n";
        // Bounded, so a stop that never arrives fails here rather than waits.
        for (const auto until = Steady::now() + 30s; Steady::now() < until;) {
            if (child.stopped()) return std::string("stopped");
            child.beat();
            std::this_thread::sleep_for(5ms);
        }
        return std::string("never stopped");
    };
    int asked = 0;
    const auto replies = ForkedWork::run({{.volume = "/stopping", .work = working}}, 5, [&] {
        ++asked;
        return std::filesystem::exists(started);
    });
    EXPECT_EQ(replies, (std::vector<ForkedWork::Reply>{{.answer = "stopped"}}));
    EXPECT_GE(asked, 1);

    const auto unasked = ForkedWork::run(
        {{.volume = "/unasked", .work = [](const ForkedWork::Child& child) { return std::string(child.stopped() ? "stopped" : "going"); }}},
        5);
    EXPECT_EQ(unasked, (std::vector<ForkedWork::Reply>{{.answer = "going"}}));
}

// A volume given up on is not asked again while it rests, however often a job comes for it (a
// sampler every two seconds), and is asked again once the rest is over.
TEST(ForkedWork, AVolumeGivenUpOnRests) {
    test::TempDir dir;
    const std::string log = dir / "asked";
    const RestFor rest(3);
    const auto first = ForkedWork::run({{.volume = "/resting", .work = silent(log)}}, 0.3);
    const auto gaveUp = Steady::now();
    EXPECT_FALSE(first.front().answer);
    waitForTheLeftToEnd();
    for (int sample = 0; sample < 3; ++sample)
        EXPECT_EQ(ForkedWork::run({{.volume = "/resting", .work = answering("late", log)}}, 0.3).front(),
                  ForkedWork::Reply{});
    // Another volume is asked all the while.
    EXPECT_EQ(ForkedWork::run({{.volume = "/other", .work = answering("here")}}, 5).front().answer, "here");
    EXPECT_EQ(linesIn(log), 1u) << "asked once";

    std::this_thread::sleep_until(gaveUp + 3100ms);
    EXPECT_EQ(ForkedWork::run({{.volume = "/resting", .work = answering("back", log)}}, 5).front().answer, "back");
}

// However many threads ask a volume at once, it gets one child until that child is heard from:
// the check and the claim are one step. A volume that doesn't answer holds one child; one that
// answers takes the others in turn, every one answered.
TEST(ForkedWork, AVolumeTakesASecondChildOnlyWhileTheFirstIsHeard) {
    test::TempDir dir;
    constexpr int kThreads = 6;
    for (const bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answering" : "silent");
        const std::string volume = answers ? "/busy" : "/dead";
        const std::string log = dir / (volume.substr(1) + ".log");
        const ForkedWork::Work work =
            answers ? ForkedWork::Work([log](const ForkedWork::Child& child) {
                std::ofstream(log, std::ios::app) << "asked\n";
                // Heard from at once, then busy a while: the others join it meanwhile.
                for (const auto until = Steady::now() + 300ms; Steady::now() < until;) {
                    child.beat();
                    std::this_thread::sleep_for(20ms);
                }
                return std::string("done");
            })
                    : silent(log);
        std::barrier together(kThreads);
        std::vector<ForkedWork::Reply> replies(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                together.arrive_and_wait();
                // Long enough for any child that answers to be heard, however busy the machine.
                replies[static_cast<size_t>(t)] = ForkedWork::run({{.volume = volume, .work = work}}, answers ? 20 : 1).front();
            });
        for (auto& thread : threads) thread.join();
        waitForTheLeftToEnd();
        if (answers) {
            EXPECT_EQ(linesIn(log), static_cast<size_t>(kThreads));
            for (const auto& reply : replies) EXPECT_EQ(reply.answer, "done");
        } else {
            EXPECT_EQ(linesIn(log), 1u) << "one child for a volume that doesn't answer";
            for (const auto& reply : replies) EXPECT_EQ(reply, ForkedWork::Reply{});
        }
    }
}

// A job held up behind another's child waits no longer than its own patience: a sampler that can
// spare 2 s is not kept for the 5 s a removal's child is given.
TEST(ForkedWork, AJobHeldUpByAnotherChildWaitsOnlyItsOwnPatience) {
    test::TempDir dir;
    const std::string log = dir / "held.log";
    std::atomic<bool> firstDone = false;
    std::thread first([&] {
        ForkedWork::run({{.volume = "/held", .work = silent(log)}}, 5);
        firstDone = true;
    });
    // Its child is made, and silent.
    while (linesIn(log) == 0) std::this_thread::sleep_for(5ms);
    const auto reply = ForkedWork::run({{.volume = "/held", .work = silent(log)}}, 0.3).front();
    EXPECT_FALSE(firstDone) << "it waited for the first child to be given up on";
    EXPECT_EQ(reply, ForkedWork::Reply{});
    first.join();
    EXPECT_EQ(linesIn(log), 1u) << "no second child on a volume that doesn't answer";
    waitForTheLeftToEnd();
}

// A child that could not be made is told as the system's error, not as a volume that didn't
// answer, and leaves the volume free to be asked again.
TEST(ForkedWork, AChildThatCannotBeMadeSaysWhy) {
    const int status = test::inChild([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlimit before = limit;
        // No descriptor left for the pipe.
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        limit.rlim_cur = static_cast<rlim_t>(highest);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
        while (::dup(0) >= 0) {
        }
        const auto refused = ForkedWork::run({{.volume = "/v", .work = answering("yes")}}, 5).front();
        ::setrlimit(RLIMIT_NOFILE, &before);
        if (refused != ForkedWork::Reply{.error = EMFILE}) return 11;
        if (ForkedWork::run({{.volume = "/v", .work = answering("yes")}}, 5).front().answer != "yes") return 12;
        return 0;
    });
    EXPECT_EQ(status, 0) << "11: not told as EMFILE, 12: the volume not asked again";
}

// A child left waiting holds nothing of the caller's open: a pipe whose reader waits for its end
// (a tool's output read by whoever started it) ends when the caller closes it. Also where the
// kernel refuses close_range (before 5.9, or a filter), as a filter here makes it.
TEST(ForkedWork, AChildHoldsNoneOfTheCallersDescriptors) {
    for (const bool closeRange : {true, false}) {
        SCOPED_TRACE(closeRange ? "close_range" : "without close_range");
        const int status = test::inChild([closeRange] {
            if (!closeRange) {
                sock_filter filter[] = {
                    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                };
                sock_fprog program{.len = std::size(filter), .filter = filter};
                if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                    return 10;
                if (::syscall(__NR_close_range, 1000, 1000, 0) == 0 || errno != ENOSYS) return 11;
            }
            int fds[2];
            if (::pipe(fds) != 0) return 12; // not close-on-exec: a fork alone keeps it
            const int high = ::fcntl(fds[1], F_DUPFD, 200);
            const auto replies = ForkedWork::run(
                {{.volume = "/v",
                  .work = [&](const auto&) {
                      const bool open = ::fcntl(fds[1], F_GETFD) >= 0 || ::fcntl(high, F_GETFD) >= 0;
                      return std::string(open ? "open" : "closed") + " " + FileRead::link("/proc/self/fd/1").value_or("");
                  }}},
                20);
            return replies.front().answer == "closed /dev/null" ? 0 : 13;
        });
        EXPECT_EQ(status, 0) << "10: no filter, 11: close_range not refused, 13: a descriptor stayed open";
    }
}

// A crash in the child is the child's: the program's crash report is not written for it, and the
// caller gets no answer from it.
TEST(ForkedWork, ACrashInTheChildIsNoCrashOfTheProgram) {
    test::TempDir home;
    const std::string folder = home / "reports";
    const auto result = Command::execute(QUILLMERE_CRASHING_CHILD, {"in-forked-work", folder}, 60);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 0) << "the program itself went on";
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no report written";
}
