/*
 * Turns clock ticks into time by a rate asked of the system once.
 */
#include "Platform/MachTime.h"

#include <unistd.h>

namespace quillmere::MachTime {

double nanosPerTick() {
    static const double value = [] {
        long hz = sysconf(_SC_CLK_TCK);
        // 100 ticks a second give 1e7, also the fallback.
        return hz > 0 ? 1e9 / static_cast<double>(hz) : 1e7;
    }();
    return value;
}

double seconds(uint64_t ticks) { return nanosPerTick() * static_cast<double>(ticks) / 1e9; }

} // namespace quillmere::MachTime
