#include "Platform/Linux/WorkApart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "support/Children.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace std::chrono_literals;
using namespace std::string_literals;

using Steady = std::chrono::steady_clock;

namespace {

// The tests' helper, whose kinds of work play a volume (tests/programs/ApartTestHelper.cpp), while
// the object lives.
struct TestHelper {
    TestHelper() { WorkApart::useHelper(QUILLMERE_APART_TEST_HELPER); }
    ~TestHelper() { WorkApart::useHelper({}); }
    TestHelper(const TestHelper&) = delete;
    TestHelper& operator=(const TestHelper&) = delete;
};

// A volume of its own for each use, by a device number no disk here has.
dev_t volume(unsigned n) { return makedev(4000, n); }

WorkApart::Job job(dev_t on, std::string kind, nlohmann::json input = nlohmann::json::object()) {
    return {.volume = on, .kind = std::move(kind), .input = std::move(input)};
}

WorkApart::Job answering(dev_t on, const std::string& answer, const std::string& log = {}) {
    return job(on, "answer", {{"answer", answer}, {"log", log}});
}

WorkApart::Job silent(dev_t on, const std::string& log = {}) { return job(on, "silent", {{"log", log}}); }

size_t linesIn(const std::string& path) {
    const auto text = FileRead::file(path).value_or("");
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Helpers given up on end once stopped (nothing of theirs waits in the kernel).
void waitForTheLeftToEnd() {
    const auto giveUp = Steady::now() + 20s;
    while (WorkApart::waiting() > 0 && Steady::now() < giveUp) std::this_thread::sleep_for(10ms);
}

// The time a volume given up on rests, for one test.
struct RestFor {
    explicit RestFor(double seconds) { WorkApart::rest = seconds; }
    ~RestFor() { WorkApart::rest = WorkApart::kRest; }
    RestFor(const RestFor&) = delete;
    RestFor& operator=(const RestFor&) = delete;
};

} // namespace

// What each helper returns comes back whole and in the order of the jobs, however long it is
// (far past what a pipe holds) and when it is empty; so do the parts it told before, and so does
// text that is no UTF-8.
TEST(WorkApart, EveryAnswerComesBackWhole) {
    const TestHelper helper;
    const std::string large(3'000'000, 'x');
    const std::string odd = "caf\xE9\n\0name"s;
    const auto replies = WorkApart::run({answering(volume(1), "first"),
                                         job(volume(2), "answer", {{"answer", large}, {"tell", {"one", large, "", odd}}}),
                                         answering(volume(3), "")},
                                        20);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0], (WorkApart::Reply{.answer = "first"}));
    EXPECT_EQ(replies[1], (WorkApart::Reply{.answer = large, .told = {"one", large, "", odd}}));
    EXPECT_EQ(replies[2], (WorkApart::Reply{.answer = ""}));
}

// A helper that goes silent is given up on after its patience, what it told before kept, while one
// that beats goes on for as long as it needs; one that fails or crashes answers nothing at once.
// The silent one, stopped, ends, and every helper is reaped once it has.
TEST(WorkApart, OnlyASilentHelperIsGivenUpOn) {
    const TestHelper helper;
    const auto start = Steady::now();
    const auto replies = WorkApart::run({job(volume(10), "silent", {{"tell", "done before"}}),
                                         // Three times the patience, never silent for long.
                                         job(volume(11), "beating", {{"ms", 4500}}), job(volume(12), "fail"),
                                         job(volume(13), "crash"), job(volume(14), "no such kind")},
                                        1.5);
    EXPECT_EQ(replies, (std::vector<WorkApart::Reply>{{.told = {"done before"}}, {.answer = "done"}, {}, {}, {}}));
    // Bounded where a helper waited for would be forever.
    EXPECT_LT(Steady::now() - start, 20s);
    const auto giveUp = Steady::now() + 20s;
    while ((WorkApart::waiting() > 0 || !test::childProcesses().empty()) && Steady::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(WorkApart::waiting(), 0u);
    EXPECT_TRUE(test::childProcesses().empty());
}

// The caller's stop reaches a helper at work, which then says what it stopped at (a removal
// stopped between two entries as the program quits); a helper whose caller asks none is never
// stopped, and one started after the caller stopped is stopped from its start.
TEST(WorkApart, AStopAskedByTheCallerReachesAHelperAtWork) {
    const TestHelper helper;
    const test::TempDir dir;
    const std::string started = dir.path() + "/started";
    int asked = 0;
    const auto replies = WorkApart::run({job(volume(20), "stoppable", {{"started", started}})}, 5, [&] {
        ++asked;
        return std::filesystem::exists(started);
    });
    EXPECT_EQ(replies, (std::vector<WorkApart::Reply>{{.answer = "stopped"}}));
    EXPECT_GE(asked, 1);

    EXPECT_EQ(WorkApart::run({job(volume(21), "stopped?")}, 5).front().answer, "going");
    EXPECT_EQ(WorkApart::run({job(volume(22), "stopped?")}, 5, [] { return true; }).front().answer, "stopped");
}

// A volume given up on is not asked again while it rests, however often a job comes for it (a
// sampler every two seconds), and is asked again once the rest is over.
TEST(WorkApart, AVolumeGivenUpOnRests) {
    const TestHelper helper;
    test::TempDir dir;
    const std::string log = dir / "asked";
    const RestFor rest(3);
    const auto first = WorkApart::run({silent(volume(30), log)}, 0.3);
    const auto gaveUp = Steady::now();
    EXPECT_FALSE(first.front().answer);
    waitForTheLeftToEnd();
    for (int sample = 0; sample < 3; ++sample)
        EXPECT_EQ(WorkApart::run({answering(volume(30), "late", log)}, 0.3).front(), WorkApart::Reply{});
    // Another volume is asked all the while.
    EXPECT_EQ(WorkApart::run({answering(volume(31), "here")}, 5).front().answer, "here");
    EXPECT_EQ(linesIn(log), 1u) << "asked once";

    std::this_thread::sleep_until(gaveUp + 3100ms);
    EXPECT_EQ(WorkApart::run({answering(volume(30), "back", log)}, 5).front().answer, "back");
}

// However many threads ask a volume at once, it gets one helper until that helper is heard from:
// the check and the claim are one step. A volume that doesn't answer holds one helper; one that
// answers takes the others in turn, every one answered.
TEST(WorkApart, AVolumeTakesASecondHelperOnlyWhileTheFirstIsHeard) {
    const TestHelper helper;
    test::TempDir dir;
    constexpr int kThreads = 6;
    for (const bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answering" : "silent");
        const dev_t on = volume(answers ? 40 : 41);
        const std::string log = dir / (answers ? "busy.log" : "dead.log");
        // Heard from at once, then busy a while: the others join it meanwhile.
        const auto work = answers ? job(on, "beating", {{"ms", 300}, {"log", log}}) : silent(on, log);
        std::barrier together(kThreads);
        std::vector<WorkApart::Reply> replies(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                together.arrive_and_wait();
                // Long enough for any helper that answers to be heard, however busy the machine.
                replies[static_cast<size_t>(t)] = WorkApart::run({work}, answers ? 20 : 1).front();
            });
        for (auto& thread : threads) thread.join();
        waitForTheLeftToEnd();
        if (answers) {
            EXPECT_EQ(linesIn(log), static_cast<size_t>(kThreads));
            for (const auto& reply : replies) EXPECT_EQ(reply.answer, "done");
        } else {
            EXPECT_EQ(linesIn(log), 1u) << "one helper for a volume that doesn't answer";
            for (const auto& reply : replies) EXPECT_EQ(reply, WorkApart::Reply{});
        }
    }
}

// A job held up behind another's helper waits no longer than its own patience: a sampler that can
// spare 2 s is not kept for the 5 s a removal's helper is given.
TEST(WorkApart, AJobHeldUpByAnotherHelperWaitsOnlyItsOwnPatience) {
    const TestHelper helper;
    test::TempDir dir;
    const std::string log = dir / "held.log";
    std::atomic<bool> firstDone = false;
    std::thread first([&] {
        WorkApart::run({silent(volume(50), log)}, 5);
        firstDone = true;
    });
    // Its helper is started, and silent.
    while (linesIn(log) == 0) std::this_thread::sleep_for(5ms);
    const auto reply = WorkApart::run({silent(volume(50), log)}, 0.3).front();
    EXPECT_FALSE(firstDone) << "it waited for the first helper to be given up on";
    EXPECT_EQ(reply, WorkApart::Reply{});
    first.join();
    EXPECT_EQ(linesIn(log), 1u) << "no second helper on a volume that doesn't answer";
    waitForTheLeftToEnd();
}

// A helper that could not be started is told as the system's error, not as a volume that didn't
// answer, and leaves the volume free to be asked again: no descriptor left, or no helper there.
TEST(WorkApart, AHelperThatCannotBeStartedSaysWhy) {
    const TestHelper helper;
    const int status = test::inChild([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlimit before = limit;
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        limit.rlim_cur = static_cast<rlim_t>(highest);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
        while (::dup(0) >= 0) {
        }
        const auto refused = WorkApart::run({answering(volume(60), "yes")}, 5).front();
        ::setrlimit(RLIMIT_NOFILE, &before);
        if (refused != WorkApart::Reply{.error = EMFILE}) return 11;
        if (WorkApart::run({answering(volume(60), "yes")}, 5).front().answer != "yes") return 12;
        return 0;
    });
    EXPECT_EQ(status, 0) << "11: not told as EMFILE, 12: the volume not asked again";

    WorkApart::useHelper("/nonexistent/quillmere-apart");
    EXPECT_EQ(WorkApart::run({answering(volume(61), "yes")}, 5).front(), WorkApart::Reply{.error = ENOENT});
}

// A helper left waiting holds nothing of the caller's open: a pipe whose reader waits for its end
// (a tool's output read by whoever started it) ends when the caller closes it. Only its job, its
// answer, /dev/null and its stop are open there, also where the kernel refuses close_range
// (before 5.9, or a filter), as a filter here makes it.
TEST(WorkApart, AHelperHoldsNoneOfTheCallersDescriptors) {
    const TestHelper helper;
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
            if (::pipe(fds) != 0) return 12; // not close-on-exec: a spawn alone keeps it
            ::fcntl(fds[1], F_DUPFD, 200);
            const auto answer = WorkApart::run({job(volume(70), "descriptors")}, 20).front().answer;
            if (!answer) return 13;
            // Its own listing's descriptor aside.
            std::string open;
            for (size_t at = 0, end; (end = answer->find('\n', at)) != std::string::npos; at = end + 1) {
                const std::string line = answer->substr(at, end - at);
                if (line.find(":/proc/") == std::string::npos) open += line.substr(0, line.find(':') + 1) +
                                                                      (line.find("/dev/null") != std::string::npos ? "null" : "") + " ";
            }
            return open == "0: 1: 2:null 3: " ? 0 : 14;
        });
        EXPECT_EQ(status, 0) << "10: no filter, 11: close_range not refused, 13: no answer, 14: another descriptor open";
    }
}
