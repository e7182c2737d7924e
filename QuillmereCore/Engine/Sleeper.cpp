/*
 * Implements a sleep that can be cut short by polling two descriptors at once: a boot-clock timer
 * for the timeout and an eventfd for wake(). A stop request takes the same path, through a
 * callback registered for the length of the sleep. The flag sleeping_, under the mutex, decides
 * whether a wake is written or dropped.
 */
#include "Engine/Sleeper.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <chrono>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

namespace {

class BootClockSleeper final : public Sleeper {
public:
    BootClockSleeper()
        : timer_(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK)),
          event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void sleep(double seconds, std::stop_token stop) override {
        {
            std::lock_guard lock(mutex_);
            // Cleared under the same lock that sets sleeping_, so a wake is either dropped or
            // written after this drain.
            drain(event_.get());
            sleeping_ = true;
        }
        // Runs at once when stop was requested before the sleep began.
        std::stop_callback onStop(stop, [this] { wake(); });
        if (!timer_ || !event_) {
            if (!stop.stop_requested()) fallbackSleep(seconds);
        } else {
            itimerspec timeout{};
            // A zero timeout would disarm the timer and leave poll waiting for the event alone,
            // hence at least 1 ms. 2.5 s becomes tv_sec 2 and tv_nsec 500,000,000.
            const double s = std::max(seconds, 0.001);
            timeout.it_value.tv_sec = static_cast<time_t>(s);
            timeout.it_value.tv_nsec = static_cast<long>((s - std::floor(s)) * 1e9);
            ::timerfd_settime(timer_.get(), 0, &timeout, nullptr);
            pollfd fds[2] = {{timer_.get(), POLLIN, 0}, {event_.get(), POLLIN, 0}};
            // The timer keeps its deadline across a signal, so polling again doesn't lengthen the
            // sleep.
            while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
            }
            drain(timer_.get());
        }
        // Declared after onStop, so it is released first: the callback's destructor may wait for a
        // wake() that needs this mutex.
        std::lock_guard lock(mutex_);
        sleeping_ = false;
        drain(event_.get());
    }

    void wake() override {
        std::lock_guard lock(mutex_);
        if (!sleeping_) return;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(event_.get(), &one, sizeof one);
    }

private:
    static void drain(int fd) {
        if (fd < 0) return;
        uint64_t value;
        while (::read(fd, &value, sizeof value) > 0) {
        }
    }
    static void fallbackSleep(double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 3600.0)));
    }

    UniqueFd timer_;
    UniqueFd event_;
    std::mutex mutex_; // guards sleeping_ and the wake write
    bool sleeping_ = false;
};

} // namespace

std::unique_ptr<Sleeper> makeBootClockSleeper() { return std::make_unique<BootClockSleeper>(); }

} // namespace quillmere
