/*
 * Follows one child from running to reaped and checks what a descriptor opened while it ran still
 * answers.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "Platform/Linux/PidFd.h"
#include "support/Children.h"

using namespace quillmere;

// What a pidfd tells of its process while it runs and once it has ended and been reaped.
TEST(PidFd, InodeOwnerAndEnd) {
    const pid_t child = test::spawnWaiter();
    ASSERT_GT(child, 0);
    const UniqueFd pidfd = PidFd::open(child);
    ASSERT_TRUE(pidfd) << "pidfds since kernel 5.3";
    EXPECT_FALSE(PidFd::hasExited(pidfd));

    const uint64_t inode = PidFd::inode(pidfd);
    EXPECT_EQ(PidFd::inodeOf(child), inode) << "one number per process, whichever pidfd asks";
    // An inode of 0 means no number is to be had here; two processes would then compare equal, so
    // the check is left out.
    if (inode != 0) {
        EXPECT_NE(PidFd::inodeOf(::getpid()), inode);
    }

    // Starts from an arbitrary value, so that a match shows the call filled it in.
    uint32_t uid = 12345;
    const int asked = PidFd::realUid(pidfd, uid);
    if (asked == 0) {
        EXPECT_EQ(uid, ::getuid());
    } else {
        EXPECT_TRUE(asked == ENOTTY || asked == EINVAL) << asked << ": a kernel before 6.13";
    }

    ::kill(child, SIGKILL);
    // Reaping comes first: an unreaped zombie still has its pid, and the ESRCH answers below need
    // it gone.
    test::reap(child);
    EXPECT_TRUE(PidFd::hasExited(pidfd));
    EXPECT_EQ(PidFd::inode(pidfd), inode) << "the number stays with the ended process";
    if (asked == 0) {
        EXPECT_EQ(PidFd::realUid(pidfd, uid), ESRCH);
    }
    EXPECT_EQ(PidFd::sendSignal(pidfd, SIGTERM), ESRCH);
    EXPECT_FALSE(PidFd::open(child)) << "reaped: no pidfd for it any more";
}
