#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/ProcessSignal.h"
#include "support/Children.h"

using namespace quillmere;

TEST(ProcessSignal, ReachesTheProcessItWasToldAbout) {
    const pid_t child = test::spawnWaiter();
    const auto identity = ProcessSignal::current(child);
    ASSERT_EQ(identity.pid, child);
    EXPECT_EQ(identity.uid, ::getuid());
    EXPECT_EQ(ProcessSignal::send(identity, SIGTERM), 0);
    EXPECT_EQ(test::reap(child), SIGTERM);
}

TEST(ProcessSignal, AnotherStartOrOwnerIsAnotherProcess) {
    const pid_t child = test::spawnWaiter();
    auto identity = ProcessSignal::current(child);
    auto laterStart = identity;
    ++laterStart.startTicks;
    auto otherOwner = identity;
    otherOwner.uid += 1;
    EXPECT_EQ(ProcessSignal::send(laterStart, SIGKILL), ESRCH);
    EXPECT_EQ(ProcessSignal::send(otherOwner, SIGKILL), ESRCH);
    EXPECT_TRUE(test::alive(child));
    ::kill(child, SIGKILL);
    test::reap(child);
    EXPECT_EQ(ProcessSignal::send(identity, SIGTERM), ESRCH); // exited and reaped
    EXPECT_EQ(errorText(ESRCH), "No such process");
}

// The pid of a process that ended is given to a new one: a signal meant for the old process
// must not reach it.
TEST(ProcessSignal, ARecycledPidIsRefused) {
    const pid_t first = test::spawnWaiter();
    const auto old = ProcessSignal::current(first);
    // Start times count in clock ticks (10 ms): the new process must start in a later tick to be
    // told apart, which a fast machine would otherwise not wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(first, SIGKILL);
    test::reap(first);
    const pid_t second = test::spawnWaiterAt(first);
    if (second < 0) GTEST_SKIP() << "the kernel would not hand out pid " << first << " again (errno " << errno << ")";
    ASSERT_EQ(second, first);
    EXPECT_EQ(ProcessSignal::send(old, SIGKILL), ESRCH);
    EXPECT_TRUE(test::alive(second));
    EXPECT_EQ(ProcessSignal::send(ProcessSignal::current(second), SIGKILL), 0);
    EXPECT_EQ(test::reap(second), SIGKILL);
}
