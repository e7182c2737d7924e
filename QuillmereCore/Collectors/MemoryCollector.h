#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "Collectors/VMCounters.h"
#include "Models/MemorySnapshot.h"

// Builds the memory part of a sample. Stateless: the sampling engine keeps the previous
// counters and passes them back in for the swap rates.
namespace quillmere::MemoryCollector {

struct Swap {
    uint64_t total = 0;
    uint64_t used = 0;
};

// The breakdown, swap figures and pressure from already-read values. pressureLevel is on the
// kernel's scale (1 normal, 2–3 warning, 4+ critical).
MemorySnapshot compute(const VMCounters& counters, const std::optional<VMCounters>& previous, double interval,
                       uint64_t pageSize, uint64_t total, Swap swap, int64_t pressureLevel, int64_t availablePercent);

// Reads the machine under root and computes its snapshot; also returns the counters for the
// engine to pass back next time. Absent when /proc/meminfo cannot be read.
std::optional<std::pair<MemorySnapshot, VMCounters>> readSystem(const std::optional<VMCounters>& previous,
                                                                double interval, const FsRoot& root = {});

} // namespace quillmere::MemoryCollector
