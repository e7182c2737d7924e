/*
 * Checks that ConcurrentLoop::run calls its body once for each index, finishes when loops are
 * nested, and passes on an exception only after the other iterations have ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "Storage/ConcurrentLoop.h"

using namespace quillmere;

TEST(ConcurrentLoop, RunsEveryIterationOnce) {
    std::vector<std::atomic<int>> hits(1000);
    ConcurrentLoop::run(hits.size(), [&](size_t i) { hits[i].fetch_add(1); });
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].load(), 1) << i;
    ConcurrentLoop::run(0, [](size_t) { FAIL(); });
}

TEST(ConcurrentLoop, NestedLoopsWiderThanThePoolFinish) {
    // Three levels, each wider than the pool: every worker ends up waiting inside an outer
    // iteration, which must still complete because waiting callers take iterations themselves.
    const size_t width = ConcurrentLoop::workerCount() * 2 + 3;
    std::atomic<size_t> leaves{0};
    ConcurrentLoop::run(width, [&](size_t) {
        ConcurrentLoop::run(width, [&](size_t) {
            ConcurrentLoop::run(4, [&](size_t) { leaves.fetch_add(1); });
        });
    });
    // With 4 workers, for example, width is 11 and 11 * 11 * 4 = 484 leaves are expected.
    EXPECT_EQ(leaves.load(), width * width * 4);
}

TEST(ConcurrentLoop, RethrowsAfterEveryIterationEnded) {
    std::atomic<int> finished{0};
    EXPECT_THROW(ConcurrentLoop::run(64,
                                     [&](size_t i) {
                                         if (i == 5) throw std::runtime_error("boom");
                                         finished.fetch_add(1);
                                     }),
                 std::runtime_error);
    // Only index 5 throws, before its increment, which leaves 63 of 64. The count is read as soon
    // as run has thrown, so an iteration still under way would make it too low.
    EXPECT_EQ(finished.load(), 63);
}
