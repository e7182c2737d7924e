#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Linux/FsRoot.h"

// Which logical processors are fast and which are frugal, from sysfs.
namespace quillmere::CPUTopology {

inline constexpr int64_t kMaxCPU = 1 << 16;

// A kernel cpulist ("0-7,16,18-19") as sorted processor numbers; absent when malformed, or when
// its ranges together name more than `possible` processors (ranges repeated over a few kilobytes
// would otherwise expand to millions of entries).
std::optional<std::vector<int64_t>> parseList(std::string_view text, int64_t possible = kMaxCPU);

// Processors online (/sys/devices/system/cpu/online); absent when unreadable.
std::optional<int64_t> onlineCount(const FsRoot& root = {});

struct Tiers {
    std::vector<int64_t> performance;
    std::vector<int64_t> efficiency;

    bool operator==(const Tiers&) const = default;
};

// Intel hybrid parts list their cores under /sys/devices/cpu_core and cpu_atom; ARM parts give
// each processor a cpu_capacity, the highest being the big cores. Absent on a machine with one
// kind of core (or whose capacities are all equal).
std::optional<Tiers> tiers(const FsRoot& root = {});

} // namespace quillmere::CPUTopology
