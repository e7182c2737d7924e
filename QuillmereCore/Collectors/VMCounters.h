#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/MemInfo.h"
#include "Platform/Linux/VMStat.h"

namespace quillmere {

// Virtual-memory page counts. On Linux they are filled from /proc/meminfo (bytes ÷ page size),
// the zswap and zram pools and /proc/vmstat, so the memory breakdown reads the same as ever:
// internal = anonymous + shared memory, wired = unreclaimable kernel memory, compressor =
// zswap + zram pools, external = reclaimable file cache and slab. Nothing is purgeable.
struct VMCounters {
    uint64_t free = 0;
    uint64_t active = 0;
    uint64_t inactive = 0;
    uint64_t speculative = 0;
    uint64_t wired = 0;
    uint64_t purgeable = 0;
    uint64_t compressor = 0;
    uint64_t internalPages = 0;
    uint64_t externalPages = 0;
    uint64_t swapins = 0;
    uint64_t swapouts = 0;

    bool operator==(const VMCounters&) const = default;

    // Absent when pageSize is 0.
    static std::optional<VMCounters> fromLinux(const MemInfo& info, const VMStat::SwapCounters& swap,
                                               uint64_t zramBytes, uint64_t pageSize);
    // The counters of the machine under root; absent when /proc/meminfo cannot be read.
    static std::optional<VMCounters> read(const FsRoot& root = {});
};

} // namespace quillmere
