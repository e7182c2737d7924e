#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// Cumulative per-processor tick counters, in processor order.
struct CPUTicks {
    // user, system, idle, nice
    using Counters = std::array<uint64_t, 4>;
    static constexpr size_t user = 0, system = 1, idle = 2, nice = 3;

    std::vector<Counters> perCore;

    bool operator==(const CPUTicks&) const = default;
};

// The only code that knows the per-processor lines of /proc/stat.
namespace ProcStat {

// "cpuN" lines in file order (offline processors are not listed). user includes guest time,
// system = system + irq + softirq, idle = idle + iowait + steal. Absent without any "cpuN" line.
std::optional<CPUTicks> parseCPUTicks(std::string_view text);
// The counters of the machine under root; absent when they cannot be read.
std::optional<CPUTicks> readCPUTicks(const FsRoot& root = {});

} // namespace ProcStat
} // namespace quillmere
