#pragma once

#include <memory>
#include <stop_token>

namespace quillmere {

// The loop's sleep between ticks, which another thread can end early.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Blocks for up to `seconds`; returns early when wake() is called during the sleep or when
    // stop is requested (also when it was requested before the sleep began).
    virtual void sleep(double seconds, std::stop_token stop) = 0;
    // Ends a sleep in progress; a wake while nobody sleeps is forgotten.
    virtual void wake() = 0;
};

// Sleeps on CLOCK_BOOTTIME (it keeps counting through suspend), woken through an eventfd.
std::unique_ptr<Sleeper> makeBootClockSleeper();

} // namespace quillmere
