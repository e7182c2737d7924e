/*
 * Rates memory from two MemInfo figures and, where given, the stall averages.
 */
#include "Platform/Linux/MemoryStatus.h"

#include <algorithm>

namespace quillmere::MemoryStatus {

int64_t availablePercent(const MemInfo& info) {
    auto total = info.bytes("MemTotal");
    auto available = info.bytes("MemAvailable");
    // 100 keeps unknown figures from setting off the percent rules of pressureLevel.
    if (!total || !available || *total == 0) return 100;
    // In double: MemAvailable × 100 overflows nothing, and the floor is what the figure means.
    const double percent = static_cast<double>(*available) * 100.0 / static_cast<double>(*total);
    // The cast drops the fraction: 2,999 of 20,000 gives 14.995, hence 14, which pressureLevel
    // counts as below 15.
    return static_cast<int64_t>(std::min(100.0, percent));
}

int64_t pressureLevel(const std::optional<PressureStall::Averages>& psi, int64_t availablePercent) {
    if ((psi && psi->fullAvg10 >= 10) || availablePercent < 5) return 4;
    if ((psi && psi->someAvg10 >= 10) || availablePercent < 15) return 2;
    return 1;
}

} // namespace quillmere::MemoryStatus
