/*
 * Checks a reading that runs beside its caller: a request starts it, waitIdle waits for its end,
 * and take hands over the result once, with the time at which it was asked for. A gate holds the
 * reading open under the test's control, so overlap and shutdown are tested without relying on
 * timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Engine/BackgroundReading.h"

using namespace quillmere;

namespace {

// A reading the test lets finish: it waits for open() (or for its stop).
class Gate {
public:
    // Announces itself first, so that waitStarted can return, then sleeps until the gate opens or
    // a stop is requested. Waiting releases the mutex, which lets the test call the other methods
    // meanwhile.
    std::string read(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, stop, [this] { return open_; });
        return stop.stop_requested() ? "stopped" : "reading " + std::to_string(started_);
    }
    // The gate stays open, so the second request of the first test passes straight through.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void waitStarted(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= count; });
    }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    // The plain condition variable has no wait that takes a stop token. Both sides wait on this
    // one, hence notify_all.
    std::condition_variable_any changed_;
    bool open_ = false;
    int started_ = 0;
};

} // namespace

TEST(BackgroundReading, ServesWhatArrivedAndNeverRunsTwiceAtOnce) {
    Gate gate;
    BackgroundReading<std::string> reading([&](std::stop_token stop) { return gate.read(stop); });
    EXPECT_FALSE(reading.take()) << "nothing asked yet";

    EXPECT_TRUE(reading.request(100));
    gate.waitStarted(1);
    EXPECT_FALSE(reading.request(120)) << "one still runs";
    EXPECT_FALSE(reading.take());
    EXPECT_EQ(gate.started(), 1);

    gate.open();
    ASSERT_TRUE(reading.waitIdle(60));
    const auto arrived = reading.take();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->value, "reading 1");
    // The time of the accepted request; the refused one at 120 left no trace.
    EXPECT_EQ(arrived->asked, 100);
    EXPECT_FALSE(reading.take()) << "taken once";

    EXPECT_TRUE(reading.request(140));
    ASSERT_TRUE(reading.waitIdle(60));
    EXPECT_EQ(reading.take()->asked, 140);
}

// A reading that would wait forever (a hung tool) ends when its owner goes: the stop reaches it
// and the destructor returns.
TEST(BackgroundReading, GoingAwayStopsTheReadingUnderWay) {
    Gate gate;
    // Declared outside the block, because the reading writes to it while its owner is being
    // destroyed.
    std::atomic<bool> stopped{false};
    {
        BackgroundReading<std::string> reading([&](std::stop_token stop) {
            auto text = gate.read(stop);
            stopped = stop.stop_requested();
            return text;
        });
        reading.request(100);
        // Makes sure the reading is waiting at the gate before the block ends; otherwise the stop
        // could come before it had begun.
        gate.waitStarted(1);
    }
    EXPECT_TRUE(stopped);
}

TEST(BackgroundReading, AFailedReadingKeepsNothingAndAllowsTheNext) {
    int calls = 0;
    BackgroundReading<int> reading([&](std::stop_token) {
        // The exception must be caught on the reading's side, since one that leaves a thread's
        // function ends the program.
        if (++calls == 1) throw std::bad_alloc();
        return 7;
    });
    reading.request(1);
    ASSERT_TRUE(reading.waitIdle(60));
    EXPECT_FALSE(reading.take());
    EXPECT_TRUE(reading.request(2));
    ASSERT_TRUE(reading.waitIdle(60));
    EXPECT_EQ(reading.take()->value, 7);
}
