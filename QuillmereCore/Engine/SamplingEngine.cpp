/*
 * Runs one tick at a time: copies the shared settings into a frame, has the builder make a
 * snapshot from it, publishes that as the latest reading and passes it to the consumers. A loop
 * thread repeats this with a sleep in between, while setters on other threads leave values under
 * mutex_ for the next tick to pick up. Building and consumer calls happen with mutex_ released,
 * since both may come back into methods that lock it. Where both locks are held, tickMutex_ is
 * taken first.
 */
#include "Engine/SamplingEngine.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

#include <malloc.h>

#include "Models/PageKeys.h"
#include "Platform/Linux/DescriptorLimit.h"

namespace quillmere {

// An empty snapshot is stored at once, so latest() has something to copy before the first tick.
SamplingEngine::SamplingEngine(std::unique_ptr<SnapshotBuilder> builder, std::unique_ptr<Sleeper> sleeper,
                               Clocks clocks)
    : builder_(std::move(builder)), sleeper_(std::move(sleeper)), clocks_(std::move(clocks)),
      latest_(std::make_shared<const SystemSnapshot>(SystemSnapshot::empty(clocks_.wall()))) {}

SamplingEngine::~SamplingEngine() { stop(); }

SystemSnapshot SamplingEngine::latest() const {
    std::lock_guard lock(mutex_);
    return *latest_;
}

void SamplingEngine::addConsumer(Consumer consumer) {
    addSharedConsumer([consumer = std::move(consumer)](const std::shared_ptr<const SystemSnapshot>& snapshot) {
        consumer(*snapshot);
    });
}

void SamplingEngine::addSharedConsumer(SharedConsumer consumer) {
    std::lock_guard lock(mutex_);
    consumers_.push_back(std::move(consumer));
}

void SamplingEngine::setDemand(const SamplingDemand& demand) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        const bool wakeForUI = !demand_.popoverVisible && !demand_.windowVisible && demand.anyUI();
        // std::includes needs sorted ranges, which std::set provides. Going from {a, b} to {a} is
        // covered and wakes nothing; going from {a} to {a, b} wakes the loop.
        const bool pagesCovered = std::includes(demand_.pages.begin(), demand_.pages.end(), demand.pages.begin(),
                                                demand.pages.end());
        demand_ = demand;
        wake = wakeForUI || !pagesCovered;
    }
    if (wake) sleeper_->wake();
}

void SamplingEngine::setSettings(const SamplingSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings.sanitized();
}

void SamplingEngine::setRunningApps(const std::map<std::string, int32_t>& apps) {
    std::lock_guard lock(mutex_);
    runningApps_ = apps;
}

SamplingDemand SamplingEngine::demand() const {
    std::lock_guard lock(mutex_);
    return demand_;
}

SamplingSettings SamplingEngine::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void SamplingEngine::start() {
    std::lock_guard lock(mutex_);
    // After a timed stop that gave up, loop_ is still joinable, so starting again does nothing
    // until that thread is joined.
    if (loop_.joinable()) return;
    // The process reader keeps a few files of every process open between ticks.
    DescriptorLimit::raiseToHard();
    // Set before the thread exists, so a timed stop can't take a loop that has not yet run for one
    // that has ended.
    looping_ = true;
    loop_ = std::jthread([this](std::stop_token stop) {
        run(stop);
        std::lock_guard ended(mutex_);
        looping_ = false;
        loopEnded_.notify_all();
    });
}

void SamplingEngine::stop() {
    std::jthread loop;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined outside it: the loop needs mutex_ to finish its tick
        // and to clear looping_.
        loop = std::move(loop_);
    }
    if (!loop.joinable()) return;
    loop.request_stop(); // also ends a sleep in progress
    loop.join();
}

bool SamplingEngine::stop(double timeout) {
    std::unique_lock lock(mutex_);
    if (!loop_.joinable()) return true;
    // The copy shares the thread's stop state, so it stays usable if another stop moves loop_ away
    // once the lock is released.
    std::stop_source source = loop_.get_stop_source();
    lock.unlock();
    source.request_stop(); // also ends a sleep in progress
    lock.lock();
    if (!loopEnded_.wait_for(lock, std::chrono::duration<double>(std::max(timeout, 0.0)), [this] { return !looping_; }))
        return false;
    std::jthread loop = std::move(loop_);
    lock.unlock();
    // Past the last thing the loop does: a short join.
    if (loop.joinable()) loop.join();
    return true;
}

void SamplingEngine::refreshNow() {
    {
        std::lock_guard lock(mutex_);
        refreshPorts_ = true;
    }
    sleeper_->wake();
}

double SamplingEngine::nextInterval() const {
    std::lock_guard lock(mutex_);
    if (demand_.windowVisible && demand_.has(PageKey::cpu)) return 1.0;
    if (demand_.anyUI()) return settings_.foregroundInterval;
    return settings_.backgroundInterval;
}

bool SamplingEngine::due(const std::string& key, double period, double now) {
    // Called from inside build(), so mutex_ must not be held around the build.
    std::lock_guard lock(mutex_);
    return cadence_.due(key, period, now);
}

void SamplingEngine::tickOnce() {
    std::lock_guard tickLock(tickMutex_);
    try {
        tick();
    } catch (const std::bad_alloc&) {
        // Short enough to need no allocation of its own.
        std::lock_guard lock(mutex_);
        lastTickError_ = TimedError{.message = "Out of memory", .date = clocks_.wall()};
        return;
    }
    std::lock_guard lock(mutex_);
    lastTickError_.reset();
}

std::optional<TimedError> SamplingEngine::lastTickError() const {
    std::lock_guard lock(mutex_);
    return lastTickError_;
}

void SamplingEngine::tick() {
    TickFrame frame;
    frame.now = clocks_.wall();
    frame.t = clocks_.monotonic();
    bool refresh;
    {
        std::lock_guard lock(mutex_);
        // Zero on the first tick and if the clock steps back; otherwise 100.0 followed by 102.5
        // gives 2.5.
        frame.interval = lastTick_ > 0 ? std::max(0.0, frame.t - lastTick_) : 0;
        lastTick_ = frame.t;
        frame.demand = demand_;
        frame.settings = settings_;
        frame.runningApps = runningApps_;
        // Read and cleared in one step under the lock, so a request arriving later is kept for the
        // following tick.
        refresh = std::exchange(refreshPorts_, false);
    }
    // Every cadence in the tick is judged against the same t, however long the readings take.
    frame.due = [this, t = frame.t](const std::string& key, double period) { return due(key, period, t); };
    if (refresh) builder_->refreshPorts();

    SystemSnapshot snapshot = builder_->build(frame);
    snapshot.timestamp = frame.now;
    snapshot.interval = frame.interval;
    snapshot.monotonic = frame.t;

    // One snapshot, shared by the latest reading and every consumer.
    const auto shared = std::make_shared<const SystemSnapshot>(std::move(snapshot));
    std::vector<SharedConsumer> consumers;
    {
        std::lock_guard lock(mutex_);
        latest_ = shared;
        // Copied so a consumer can call the setters or add another consumer, which is first called
        // on the next tick.
        consumers = consumers_;
    }
    for (const auto& consumer : consumers) consumer(shared);
}

void SamplingEngine::run(std::stop_token stop) {
    double lastTrim = clocks_.monotonic();
    while (!stop.stop_requested()) {
        tickOnce();
        // The allocator keeps what a tick over many processes freed (a thread's arena never
        // shrinks by itself): once a minute it gives the free pages back, for a fraction of a
        // millisecond.
        if (const double now = clocks_.monotonic(); now - lastTrim >= kTrimPeriod) {
            ::malloc_trim(0);
            lastTrim = now;
        }
        if (stop.stop_requested()) break;
        // Chosen after the tick, so demand that changed during it counts. The tick's own duration
        // is not subtracted.
        sleeper_->sleep(nextInterval(), stop);
    }
}

} // namespace quillmere
