#pragma once

#include <cstdint>

namespace quillmere::MachTime {

// Nanoseconds per clock tick, the unit of /proc/PID/stat and /proc/stat times (1e9 / CLK_TCK).
double nanosPerTick();
double seconds(uint64_t ticks);

} // namespace quillmere::MachTime
