#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Cadence.h"
#include "Engine/SamplingDemand.h"
#include "Engine/SamplingSettings.h"
#include "Engine/Sleeper.h"
#include "Engine/SnapshotBuilder.h"
#include "Models/SystemSnapshot.h"
#include "Utilities/TimedError.h"

namespace quillmere {

// Samples the machine on one loop thread: tick, hand the snapshot to every consumer in
// registration order (each returns before the next starts), then sleep for an interval chosen
// from what the user interface shows. Operations may be called from any thread.
class SamplingEngine {
public:
    using Consumer = std::function<void(const SystemSnapshot&)>;
    // Keeps the snapshot beyond the call without copying it (a tick's process list is large).
    using SharedConsumer = std::function<void(const std::shared_ptr<const SystemSnapshot>&)>;
    // The wall clock stamps snapshots; the monotonic clock measures intervals and cadences.
    struct Clocks {
        std::function<Date()> wall;
        std::function<double()> monotonic;
        static Clocks real() { return {[] { return Clock::now(); }, [] { return Monotonic::now(); }}; }
    };

    explicit SamplingEngine(std::unique_ptr<SnapshotBuilder> builder,
                            std::unique_ptr<Sleeper> sleeper = makeBootClockSleeper(),
                            Clocks clocks = Clocks::real());
    ~SamplingEngine();
    SamplingEngine(const SamplingEngine&) = delete;
    SamplingEngine& operator=(const SamplingEngine&) = delete;

    SystemSnapshot latest() const;
    void addConsumer(Consumer consumer);
    void addSharedConsumer(SharedConsumer consumer);
    // Wakes the loop when an interface appears while none was visible, or a new page key is
    // registered; otherwise the change applies from the next tick.
    void setDemand(const SamplingDemand& demand);
    // Never wakes the loop; a sleep in progress keeps its length.
    void setSettings(const SamplingSettings& settings);
    void setRunningApps(const std::map<std::string, int32_t>& apps);
    void start();
    // Ends the loop promptly (a tick in progress completes) and joins it.
    void stop();
    // The same, waiting at most `timeout` seconds for the loop to end; whether it did. A loop
    // still in a tick then (a reading waiting on a device or a volume that doesn't answer) ends
    // by itself once that returns, and is joined by a later stop or the destructor.
    bool stop(double timeout);
    // Gathers the listening ports at the next tick, which starts at once.
    void refreshNow();

    // One tick on the calling thread; for tools and tests that drive the engine themselves.
    void tickOnce();
    // A tick that ran out of memory ends there, without a snapshot, and the loop goes on; this is
    // that failure and its time, until a tick completes again.
    std::optional<TimedError> lastTickError() const;
    // The sleep the loop would choose now.
    double nextInterval() const;

    SamplingDemand demand() const;
    SamplingSettings settings() const;

private:
    static constexpr double kTrimPeriod = 60; // seconds between returns of free memory to the system

    void run(std::stop_token stop);
    void tick();
    bool due(const std::string& key, double period, double now);

    std::unique_ptr<SnapshotBuilder> builder_; // used only by the thread that ticks
    std::unique_ptr<Sleeper> sleeper_;
    Clocks clocks_;

    mutable std::mutex mutex_; // guards everything below
    std::vector<SharedConsumer> consumers_;
    SamplingDemand demand_;
    SamplingSettings settings_;
    std::map<std::string, int32_t> runningApps_;
    Cadence cadence_;
    std::shared_ptr<const SystemSnapshot> latest_;
    double lastTick_ = 0;
    bool refreshPorts_ = false;
    std::optional<TimedError> lastTickError_;

    bool looping_ = false; // guarded by mutex_: the loop thread has not left run() yet
    std::condition_variable loopEnded_;

    std::mutex tickMutex_; // one tick at a time, loop or tickOnce
    std::jthread loop_;
};

} // namespace quillmere
