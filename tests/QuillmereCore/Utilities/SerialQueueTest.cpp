/*
 * Checks that `SerialQueue` runs posted tasks one by one, in order, on another thread, that
 * `waitIdle` reports whether the queue drained in time, and that destruction finishes the queued
 * work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "Utilities/SerialQueue.h"

using namespace quillmere;

TEST(SerialQueue, RunsTasksOneAtATimeInOrderOffTheCaller) {
    std::vector<int> order; // only the worker touches it until waitIdle returns
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::thread::id worker;
    // Declared after everything the tasks capture by reference, so it is destroyed first and
    // drains while those variables still exist.
    SerialQueue queue;
    for (int i = 0; i < 50; ++i)
        queue.post([&, i] {
            // `fetch_add` returns the count before adding; anything but 0 means another task was
            // still running.
            if (running.fetch_add(1) != 0) overlapped = true;
            worker = std::this_thread::get_id();
            order.push_back(i);
            running.fetch_sub(1);
        });
    ASSERT_TRUE(queue.waitIdle(10));
    EXPECT_FALSE(overlapped);
    EXPECT_NE(worker, std::this_thread::get_id());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialQueue, WaitIdleGivesUpAtItsTimeout) {
    SerialQueue queue;
    std::promise<void> release;
    auto released = release.get_future().share();
    queue.post([released] { released.wait(); });
    EXPECT_FALSE(queue.waitIdle(0.05));
    // Must come before the queue is destroyed, which would otherwise wait for this task forever.
    release.set_value();
    EXPECT_TRUE(queue.waitIdle(10));
}

TEST(SerialQueue, DestructionRunsWhatIsStillQueued) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue;
        // Holds the worker so that the five tasks are still waiting when the scope ends.
        queue.post([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        for (int i = 0; i < 5; ++i) queue.post([&] { ++ran; });
    }
    EXPECT_EQ(ran, 5);
}
