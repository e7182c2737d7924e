#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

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

TEST(ProcessSignal, AnotherStartOwnerOrInodeIsAnotherProcess) {
    const pid_t child = test::spawnWaiter();
    auto identity = ProcessSignal::current(child);
    auto laterStart = identity;
    ++laterStart.startTicks;
    auto otherOwner = identity;
    otherOwner.uid += 1;
    auto otherInode = identity;
    otherInode.inode += 1;
    EXPECT_EQ(ProcessSignal::send(laterStart, SIGKILL), ESRCH);
    EXPECT_EQ(ProcessSignal::send(otherOwner, SIGKILL), ESRCH);
    EXPECT_EQ(ProcessSignal::send(otherInode, SIGKILL), ESRCH);
    auto unrecorded = identity;
    unrecorded.inode = 0;
    EXPECT_EQ(ProcessSignal::send(unrecorded, 0), 0) << "no inode recorded: pid, start and owner decide";
    EXPECT_TRUE(test::alive(child));
    ::kill(child, SIGKILL);
    test::reap(child);
    EXPECT_EQ(ProcessSignal::send(identity, SIGTERM), ESRCH); // exited and reaped
    EXPECT_EQ(errorText(ESRCH), "No such process");
}

// The pid of a process that ended is given to a new one: a signal meant for the old process
// must not reach it, even when both started within one clock tick (a loaded or two-core machine
// does that easily). Where the kernel numbers processes (pidfs), that number tells them apart;
// elsewhere only the start tick can, so the new process is started after the next tick.
TEST(ProcessSignal, ARecycledPidIsRefused) {
    const pid_t first = test::spawnWaiter();
    const auto old = ProcessSignal::current(first);
    ASSERT_EQ(old.pid, first);
    ::kill(first, SIGKILL);
    test::reap(first);
    if (old.inode == 0) test::waitForTickAfter(old.startTicks);
    const pid_t second = test::spawnWaiterAt(first);
    if (second < 0) GTEST_SKIP() << "the kernel would not hand out pid " << first << " again (errno " << errno << ")";
    ASSERT_EQ(second, first);
    if (old.inode != 0) {
        EXPECT_NE(ProcessSignal::current(second).inode, old.inode);
    }
    EXPECT_EQ(ProcessSignal::send(old, SIGKILL), ESRCH);
    EXPECT_TRUE(test::alive(second));
    EXPECT_EQ(ProcessSignal::send(ProcessSignal::current(second), SIGKILL), 0);
    EXPECT_EQ(test::reap(second), SIGKILL);
}
