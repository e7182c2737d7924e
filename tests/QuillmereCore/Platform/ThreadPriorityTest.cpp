/*
 * Checks that lowering a thread's nice value and I/O priority reaches that thread and the threads
 * it starts but no other: the lowering runs on a thread of its own, while the test's thread
 * compares its own nice value before and after.
 */
#include <gtest/gtest.h>

#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/Linux/ThreadPriority.h"

using namespace quillmere;

TEST(ThreadPriority, LowersOnlyTheCallingThreadAndItsChildren) {
    const int before = ThreadPriority::currentNice();
    int lowered = 0, ioPriority = 0, childNice = 0;
    bool applied = false;
    std::thread([&] {
        applied = ThreadPriority::lowerCurrent();
        lowered = ThreadPriority::currentNice();
        // Zero asks about the calling thread, so this must run inside it.
        ioPriority = static_cast<int>(::syscall(SYS_ioprio_get, 1, 0));
        // A thread started from a lowered one inherits its place; lowering twice changes nothing.
        std::thread([&] { childNice = ThreadPriority::currentNice(); }).join();
        ThreadPriority::lowerCurrent();
        EXPECT_EQ(ThreadPriority::currentNice(), lowered);
    }).join();
    EXPECT_TRUE(applied);
    EXPECT_GE(lowered, 10);
    EXPECT_EQ(ioPriority, (2 << 13) | 7); // best effort, lowest level
    EXPECT_EQ(childNice, lowered);
    EXPECT_EQ(ThreadPriority::currentNice(), before);
}
