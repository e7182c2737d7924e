#pragma once

#include <optional>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

// Pressure stall information (/proc/pressure/*): the share of recent time tasks waited.
namespace quillmere::PressureStall {

struct Averages {
    double someAvg10 = 0; // percent of the last 10 s at least one task stalled
    double fullAvg10 = 0; // percent of the last 10 s all non-idle tasks stalled

    bool operator==(const Averages&) const = default;
};

// Absent without a "some" line. "full" is missing on old kernels' cpu file and counts as 0.
std::optional<Averages> parse(std::string_view text);
// /proc/pressure/memory; absent when the kernel has no PSI (CONFIG_PSI off, psi=0).
std::optional<Averages> readMemory(const FsRoot& root = {});

} // namespace quillmere::PressureStall
