/*
 * Tests the sampling loop along with two rules it rests on, the cadence test and the clamping of
 * settings. Harness swaps in virtual clocks, a sleeper that moves them forward and returns at
 * once, and a builder that records each frame. A tick takes the time, hands the builder a frame
 * and passes the snapshot to the consumers in the order they were added. Tests call tickOnce()
 * directly or run the loop on its own thread through runTicks(). The last three tests use the
 * engine's own sleeper and check a waiting loop as it is stopped, woken or held.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Engine/Cadence.h"
#include "Engine/SamplingEngine.h"

using namespace quillmere;

namespace {

// Virtual time: each sleep advances the clock by what was asked and returns at once.
struct VirtualTime {
    // Taken by the clocks and the sleeper, which run on the loop's thread. The tests read the
    // fields without it, and may do so only while no loop is running.
    std::mutex mutex;
    double now = 1000;
    std::vector<double> sleeps;
    int wakes = 0;
    bool sleeping = false; // set by tests to pretend the loop sleeps
};

class FakeSleeper : public Sleeper {
public:
    explicit FakeSleeper(VirtualTime& time) : time_(time) {}
    void sleep(double seconds, std::stop_token) override {
        std::lock_guard lock(time_.mutex);
        time_.sleeps.push_back(seconds);
        time_.now += seconds;
    }
    void wake() override {
        std::lock_guard lock(time_.mutex);
        // Wakes count only once a test has set sleeping, so the calls that prepare a case leave
        // the count at 0.
        if (time_.sleeping) ++time_.wakes;
    }

private:
    VirtualTime& time_;
};

// Records each frame and stops the engine's loop after a set number of ticks.
class StubBuilder : public SnapshotBuilder {
public:
    // Filled on the loop's thread without a lock, so read it only after the engine has stopped, or
    // when ticks are run by hand.
    std::vector<TickFrame> frames;
    std::function<void(const TickFrame&)> onBuild;
    SystemSnapshot build(const TickFrame& frame) override {
        frames.push_back(frame);
        if (onBuild) onBuild(frame);
        return SystemSnapshot::empty(frame.now);
    }
};

struct Harness {
    // Declared before the engine so that it is destroyed after it: the sleeper and both clocks
    // refer to it.
    VirtualTime time;
    StubBuilder* builder = nullptr;
    std::unique_ptr<SamplingEngine> engine;

    Harness() {
        auto b = std::make_unique<StubBuilder>();
        // Taken before the move below. The engine owns the builder, so the pointer is valid only
        // as long as the engine is.
        builder = b.get();
        SamplingEngine::Clocks clocks{
            .wall = [this] {
                std::lock_guard lock(time.mutex);
                return 1.7e9 + time.now;
            },
            .monotonic = [this] {
                std::lock_guard lock(time.mutex);
                return time.now;
            }};
        engine = std::make_unique<SamplingEngine>(std::move(b), std::make_unique<FakeSleeper>(time), clocks);
    }

    // Runs the real loop until `ticks` snapshots were consumed.
    void runTicks(int ticks) {
        std::mutex m;
        std::condition_variable cv;
        int seen = 0;
        // The consumer refers to locals of this function and stays registered, so the engine must
        // not tick again after runTicks has returned.
        engine->addConsumer([&](const SystemSnapshot&) {
            std::lock_guard lock(m);
            ++seen;
            cv.notify_all();
        });
        engine->start();
        std::unique_lock lock(m);
        // Virtual sleeps take no time, so the loop may be several ticks past the target by now.
        // Callers can rely on a minimum, not on an exact number.
        cv.wait(lock, [&] { return seen >= ticks; });
        // The consumer needs this mutex on each tick. Holding it during stop() would leave the
        // loop blocked in the consumer while stop() waits for the loop to end.
        lock.unlock();
        engine->stop();
    }
};

} // namespace

TEST(Cadence, DueAtPeriodLessFiftyMilliseconds) {
    Cadence cadence;
    EXPECT_TRUE(cadence.due("volumes", 5, 100)) << "the first test of a key is true";
    // 100 + 5 - 0.05 is 104.95, so 104.94 is just too early. Thanks to the slack, a tick that
    // comes slightly ahead of time does not put off the reading by another whole tick.
    EXPECT_FALSE(cadence.due("volumes", 5, 104.94));
    EXPECT_EQ(cadence.last("volumes"), 100) << "a false answer changes nothing";
    EXPECT_TRUE(cadence.due("volumes", 5, 104.95));
    EXPECT_EQ(cadence.last("volumes"), 104.95);
    EXPECT_TRUE(cadence.due("other", 3600, 104.95)) << "keys are independent";
}

TEST(SamplingSettings, IntervalsAreClampedWhereApplied) {
    struct Case { double in; double expected; };
    // Finite values are clamped to the range 0.5 to 3600. NaN and infinity have no sensible
    // nearest value and fall back to 5, so infinity does not become 3600.
    for (const auto& c : std::vector<Case>{{0, 0.5}, {-3, 0.5}, {std::nan(""), 5}, {1e9, 3600}, {7, 7},
                                           {std::numeric_limits<double>::infinity(), 5}}) {
        SamplingSettings s;
        s.backgroundInterval = c.in;
        EXPECT_EQ(s.sanitized().backgroundInterval, c.expected) << c.in;
    }
    SamplingSettings s;
    s.idleServerThreshold = -1;
    EXPECT_EQ(s.sanitized().idleServerThreshold, 0);
}

TEST(SamplingEngine, WakeRule) {
    struct Case {
        const char* name;
        SamplingDemand before, after;
        bool wakes;
    };
    // A wake is wanted when something becomes visible while both were hidden, or when a page key
    // is new. Hiding something or dropping a key can wait for the next tick. In the first row the
    // visible window already keeps the loop at its foreground pace.
    const std::vector<Case> cases{
        {"popover shown while window visible", {.windowVisible = true}, {.popoverVisible = true, .windowVisible = true}, false},
        {"popover shown while both hidden", {}, {.popoverVisible = true}, true},
        {"window shown while both hidden", {}, {.windowVisible = true}, true},
        {"window hidden", {.windowVisible = true}, {}, false},
        {"new page key", {.windowVisible = true, .pages = {"cpu"}}, {.windowVisible = true, .pages = {"cpu", "gpu"}}, true},
        {"page key unregistered", {.windowVisible = true, .pages = {"cpu", "gpu"}}, {.windowVisible = true, .pages = {"gpu"}}, false},
        {"same demand again", {.windowVisible = true, .pages = {"cpu"}}, {.windowVisible = true, .pages = {"cpu"}}, false},
    };
    for (const auto& c : cases) {
        Harness h;
        h.engine->setDemand(c.before);
        h.time.sleeping = true;
        h.engine->setDemand(c.after);
        EXPECT_EQ(h.time.wakes, c.wakes ? 1 : 0) << c.name;
        EXPECT_EQ(h.engine->demand(), c.after) << c.name;
    }
}

TEST(SamplingEngine, SettingsAndRefreshNeverLengthenSleeps) {
    Harness h;
    h.time.sleeping = true;
    h.engine->setSettings({.backgroundInterval = 1});
    EXPECT_EQ(h.time.wakes, 0) << "settings never wake the loop";
    h.engine->refreshNow();
    EXPECT_EQ(h.time.wakes, 1) << "a refresh starts the next tick at once";
}

TEST(SamplingEngine, IntervalChoice) {
    struct Case { SamplingDemand demand; double expected; };
    // The one-second interval needs both the cpu page and a visible window. With only the popover
    // the page gets the usual 2 seconds, and with nothing visible it does not count at all.
    for (const auto& c : std::vector<Case>{{{.windowVisible = true, .pages = {"cpu"}}, 1.0},
                                           {{.popoverVisible = true, .pages = {"cpu"}}, 2.0},
                                           {{.windowVisible = true, .pages = {"memory"}}, 2.0},
                                           {{}, 5.0},
                                           {{.pages = {"cpu"}}, 5.0}}) {
        Harness h;
        h.engine->setDemand(c.demand);
        EXPECT_EQ(h.engine->nextInterval(), c.expected);
    }
    Harness h;
    h.engine->setDemand({.windowVisible = true, .pages = {"cpu"}});
    h.engine->setSettings({.foregroundInterval = 0.1});
    EXPECT_EQ(h.engine->nextInterval(), 1.0) << "the cpu page samples every second whatever the setting";
    h.engine->setDemand({.popoverVisible = true});
    EXPECT_EQ(h.engine->nextInterval(), 0.5) << "a too-short setting is clamped";
}

TEST(SamplingEngine, LoopTicksSleepsAndFeedsConsumersInOrder) {
    Harness h;
    std::vector<std::string> calls;
    std::vector<double> intervals;
    h.engine->addConsumer([&](const SystemSnapshot& s) {
        calls.push_back("history");
        intervals.push_back(s.interval);
    });
    h.engine->addConsumer([&](const SystemSnapshot&) { calls.push_back("model"); });
    h.engine->setDemand({.windowVisible = true});
    h.runTicks(3);
    // The counting consumer of runTicks is added last, so when it has seen three snapshots both
    // consumers above have run three times, which makes six calls.
    ASSERT_GE(calls.size(), 6u);
    for (size_t i = 0; i + 1 < calls.size(); i += 2) {
        EXPECT_EQ(calls[i], "history");
        EXPECT_EQ(calls[i + 1], "model");
    }
    EXPECT_EQ(intervals[0], 0) << "the first snapshot has interval 0";
    // Only the sleeper moves the virtual clock, so the interval is exactly the length of the sleep
    // before the tick.
    EXPECT_DOUBLE_EQ(intervals[1], 2.0);
    EXPECT_EQ(h.time.sleeps.front(), 2.0);
    EXPECT_EQ(h.engine->latest().interval, intervals.back());
}

// Memory running out in a tick (in a reader or a consumer) ends that tick, not the program.
TEST(SamplingEngine, ATickOutOfMemoryIsKeptAndTheLoopGoesOn) {
    Harness h;
    int builds = 0;
    // The second build fails before any consumer runs. The third build succeeds and is the second
    // snapshot consumed, so there the consumer fails. The fourth tick passes both.
    h.builder->onBuild = [&](const TickFrame&) {
        if (++builds == 2) throw std::bad_alloc();
    };
    int consumed = 0;
    h.engine->addConsumer([&](const SystemSnapshot&) {
        if (++consumed == 2) throw std::bad_alloc();
    });
    h.engine->tickOnce();
    EXPECT_EQ(h.engine->lastTickError(), std::nullopt);
    h.engine->tickOnce();
    // tickOnce() does not sleep, so the virtual clock still stands at its starting value of 1000.
    EXPECT_EQ(h.engine->lastTickError(), (TimedError{.message = "Out of memory", .date = 1.7e9 + 1000}));
    h.engine->tickOnce(); // the third snapshot's consumer fails
    EXPECT_TRUE(h.engine->lastTickError());
    h.engine->tickOnce();
    EXPECT_EQ(h.engine->lastTickError(), std::nullopt) << "cleared by a tick that completes";

    // On the loop thread the same failure would otherwise end the program.
    builds = 0;
    h.runTicks(4);
    // The second build throws and gives no snapshot, so four consumed snapshots take at least five
    // builds.
    EXPECT_GE(builds, 5);
}

TEST(SamplingEngine, TickFrameCopiesDemandAndCadence) {
    Harness h;
    h.engine->setDemand({.popoverVisible = true, .pages = {"gpu"}});
    h.engine->setSettings({.projectDetection = false});
    h.engine->setRunningApps({{"/usr/share/applications/org.gnome.Terminal.desktop", 42}});
    bool firstDue = false, secondDue = true;
    // Calling setDemand from inside a build also requires that the engine holds no lock over the
    // builder that setDemand would need; otherwise this test would hang.
    h.builder->onBuild = [&](const TickFrame& f) {
        // The builder sees a copy: a demand change mid-tick does not reach this frame.
        h.engine->setDemand({});
        EXPECT_TRUE(f.demand.popoverVisible);
        firstDue = f.due("volumes", 10);
        // The first question has recorded this tick's time, so a second one in the same tick finds
        // that no time has passed and gets false.
        secondDue = f.due("volumes", 10);
    };
    h.engine->tickOnce();
    ASSERT_EQ(h.builder->frames.size(), 1u);
    const auto& f = h.builder->frames[0];
    EXPECT_TRUE(f.registered("gpu"));
    EXPECT_FALSE(f.settings.projectDetection);
    EXPECT_EQ(f.runningApps.size(), 1u);
    EXPECT_EQ(f.interval, 0);
    EXPECT_TRUE(firstDue);
    EXPECT_FALSE(secondDue);
}

TEST(SamplingEngine, StartTwiceMakesOneLoopAndStopIsPrompt) {
    auto builder = std::make_unique<StubBuilder>();
    auto* stub = builder.get();
    SamplingEngine engine(std::move(builder)); // the real boot-clock sleeper
    // Nothing is visible, so the background interval applies. An hour is the longest that clamping
    // allows, and it rules out a second regular tick during the test.
    engine.setSettings({.backgroundInterval = 3600});
    std::atomic<int> ticks{0};
    engine.addConsumer([&](const SystemSnapshot&) { ++ticks; });
    engine.start();
    engine.start();
    while (ticks.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the loop time to enter its sleep, and a second loop, if there were one, time to show
    // itself with a tick of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = std::chrono::steady_clock::now();
    engine.stop();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(10)) << "stop must not wait out an hour-long sleep";
    EXPECT_EQ(ticks.load(), 1) << "one loop, one tick, then the long sleep";
    EXPECT_EQ(stub->frames.size(), 1u);
}

TEST(SamplingEngine, NewPageKeyWakesARealSleep) {
    auto builder = std::make_unique<StubBuilder>();
    SamplingEngine engine(std::move(builder));
    engine.setSettings({.backgroundInterval = 3600});
    std::atomic<int> ticks{0};
    engine.addConsumer([&](const SystemSnapshot&) { ++ticks; });
    engine.start();
    while (ticks.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The key wakes the loop even though no window is visible. The interval is still the
    // background one, so after this tick the loop sleeps for an hour again and the count stays at
    // 2.
    engine.setDemand({.pages = {"cpu"}});
    for (int i = 0; i < 5000 && ticks.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ticks.load(), 2) << "a newly registered key starts a tick at once";
    engine.stop();
}

// A tick held in a reading (one waiting on a volume that doesn't answer) keeps a timed stop from
// ending the loop: the stop says so when its time is up, without waiting on it, and the loop ends
// by itself once the reading returns, with no tick after it.
TEST(SamplingEngine, ATimedStopNeverWaitsOnAHeldTick) {
    auto builder = std::make_unique<StubBuilder>();
    auto* stub = builder.get();
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    stub->onBuild = [&](const TickFrame&) {
        std::unique_lock hold(lock);
        held = true;
        changed.notify_all();
        changed.wait(hold, [&] { return released; });
    };
    // Built after the mutex, the condition and the flags that the builder's callback refers to, so
    // it is destroyed before them.
    SamplingEngine engine(std::move(builder));
    engine.start();
    {
        // Waits until the tick is inside the builder. Without this, stop() could end the loop
        // before its first tick, and there would be nothing holding it.
        std::unique_lock wait(lock);
        changed.wait(wait, [&] { return held; });
    }
    EXPECT_FALSE(engine.stop(0.05)) << "the tick is still held";
    {
        std::lock_guard release(lock);
        released = true;
    }
    changed.notify_all();
    // The earlier stop timed out but its request still stands, so the loop ends after the held
    // tick. The single recorded frame below confirms that no other tick followed.
    EXPECT_TRUE(engine.stop(60)) << "ends once the reading returns";
    EXPECT_EQ(stub->frames.size(), 1u);
    EXPECT_TRUE(engine.stop(0)) << "nothing left to end";
}
