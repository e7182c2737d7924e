#include "Platform/Linux/ForkedWork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "support/FuseVolumes.h"

using namespace quillmere;
using namespace std::chrono_literals;

using Steady = std::chrono::steady_clock;

// What each child returns comes back whole and in the order of the jobs, however long it is
// (far past what a pipe holds) and when it is empty.
TEST(ForkedWork, EveryAnswerComesBackWhole) {
    const std::string large(3'000'000, 'x');
    const auto answers = ForkedWork::run({{.volume = "/a", .work = [](const auto&) { return std::string("first"); }},
                                          {.volume = "/b", .work = [&](const auto&) { return large; }},
                                          {.volume = "/c", .work = [](const auto&) { return std::string(); }}},
                                         20);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "first");
    EXPECT_EQ(answers[1], large);
    EXPECT_EQ(answers[2], "");
}

// A child that goes silent is given up on after its patience, while one that beats goes on for as
// long as it needs; the silent one is killed, and one that fails answers nothing at once.
TEST(ForkedWork, OnlyASilentChildIsGivenUpOn) {
    const auto start = Steady::now();
    const auto answers = ForkedWork::run(
        {{.volume = "/silent",
          .work = [](const auto&) {
              for (;;) ::pause();
              return std::string();
          }},
         {.volume = "/beating",
          .work = [](const std::function<void()>& beat) {
              // Three times the patience, never silent for long.
              for (const auto until = Steady::now() + 1500ms; Steady::now() < until;) {
                  beat();
                  std::this_thread::sleep_for(50ms);
              }
              return std::string("done");
          }},
         {.volume = "/failing", .work = [](const auto&) -> std::string { throw std::runtime_error("no"); }}},
        0.5);
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt, "done", std::nullopt}));
    // Bounded where a child waited for would be forever.
    EXPECT_LT(Steady::now() - start, 20s);
    // Killed, it ends, and every child is reaped once it has.
    const auto giveUp = Steady::now() + 20s;
    while ((ForkedWork::waiting() > 0 || !test::childProcesses().empty()) && Steady::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ForkedWork::waiting(), 0u);
    EXPECT_TRUE(test::childProcesses().empty());
}

// A child left waiting holds nothing of the caller's open: a pipe whose reader waits for its end
// (a tool's output read by whoever started it) ends when the caller closes it.
TEST(ForkedWork, AChildHoldsNoneOfTheCallersDescriptors) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0); // not close-on-exec: a fork alone keeps it
    const auto answers = ForkedWork::run(
        {{.volume = "/v",
          .work = [&](const auto&) {
              const bool open = ::fcntl(fds[1], F_GETFD) >= 0;
              return std::string(open ? "open" : "closed") + " " + FileRead::link("/proc/self/fd/1").value_or("");
          }}},
        20);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(answers.front(), "closed /dev/null");
}
