#pragma once

#include <functional>
#include <optional>

#include "Platform/Linux/FsRoot.h"
#include "Utilities/Time.h"

namespace quillmere {

// The wall-clock instant the machine booted, which uptime and process start times count from.
// It is wall − CLOCK_BOOTTIME, so a wall clock stepped while the program runs (an NTP sync on a
// machine without a clock chip, a change by hand) moves it: it is derived again whenever that
// difference has moved by more than kStep since the last derivation. Not thread-safe.
class BootClock {
public:
    // Seconds on the wall clock and since boot.
    struct Clocks {
        std::function<double()> wall;
        std::function<double()> sinceBoot;
    };

    // Without clocks: the system's on the live root; under a fixture root only its /proc/stat
    // btime, read once.
    explicit BootClock(FsRoot root = {}, Clocks clocks = {});

    // The boot instant, derived again first when the wall clock has stepped; absent when neither
    // the clocks nor btime tell it.
    std::optional<Date> instant();

    static constexpr double kStep = 1.0;

private:
    void derive(std::optional<double> offset);
    std::optional<double> offsetNow() const;

    FsRoot root_;
    Clocks clocks_;
    std::optional<double> offset_; // wall − since-boot when last derived
    std::optional<Date> instant_;
};

} // namespace quillmere
