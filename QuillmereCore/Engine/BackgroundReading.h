#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "Utilities/Time.h"

namespace quillmere {

// A reading that runs an outside program, done on a thread of its own so that the tick never
// waits for it: the tick asks for a fresh reading when one is due and takes whatever has arrived
// since, serving the last one meanwhile. Only the thread that ticks calls request() and take().
template <typename T>
class BackgroundReading {
public:
    // Given a stop that is requested when the reading is no longer wanted (the engine goes).
    using Read = std::function<T(std::stop_token)>;

    struct Arrival {
        T value;
        Date asked; // when the tick that asked for it began
    };

    explicit BackgroundReading(Read read) : read_(std::move(read)) {}
    // Stops a reading under way (its program is ended) and waits for its thread.
    ~BackgroundReading() = default;
    BackgroundReading(const BackgroundReading&) = delete;
    BackgroundReading& operator=(const BackgroundReading&) = delete;

    // Starts a reading unless one is under way (a program that hangs is not started twice);
    // false when one was, or when no thread could be started.
    bool request(Date asked) {
        {
            std::lock_guard lock(mutex_);
            if (running_) return false;
            running_ = true;
        }
        // The thread of the last reading has ended (it cleared running_ as its last act).
        try {
            worker_ = startReading(asked);
        } catch (const std::system_error&) {
            // No thread to be had (the process is short of them): no reading now, a later ask
            // tries again.
            std::lock_guard lock(mutex_);
            running_ = false;
            return false;
        }
        return true;
    }

    // The reading that arrived since the last call, if one did.
    std::optional<Arrival> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(arrived_, std::nullopt);
    }

    // Waits until no reading is under way, at most `timeout` seconds; for tools and tests.
    bool waitIdle(double timeout) const {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, std::chrono::duration<double>(timeout), [this] { return !running_; });
    }

private:
    std::jthread startReading(Date asked) {
        return std::jthread([this, asked](std::stop_token stop) {
            std::optional<T> value;
            try {
                value = read_(stop);
            } catch (...) {
                // Out of memory, say: no reading this time, the last one stays.
            }
            std::lock_guard lock(mutex_);
            if (value && !stop.stop_requested()) arrived_ = Arrival{std::move(*value), asked};
            running_ = false;
            ended_.notify_all();
        });
    }

    Read read_;
    mutable std::mutex mutex_; // guards running_ and arrived_
    mutable std::condition_variable ended_;
    bool running_ = false;
    std::optional<Arrival> arrived_;
    std::jthread worker_; // last: it ends (stopped and joined) before what it uses goes
};

} // namespace quillmere
