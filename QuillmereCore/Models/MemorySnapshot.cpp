/*
 * Converts memory pressure from raw numbers and to labels, and derives a percentage from what is
 * available.
 */
#include "Models/MemorySnapshot.h"

#include <algorithm>

namespace quillmere {

std::optional<MemoryPressure> memoryPressureFromRaw(int64_t raw) {
    switch (raw) {
    case 1: return MemoryPressure::normal;
    case 2: return MemoryPressure::warning;
    case 4: return MemoryPressure::critical;
    // 3 and other unlisted numbers are refused, not rounded to a neighbouring level.
    default: return std::nullopt;
    }
}

std::string_view label(MemoryPressure p) {
    switch (p) {
    case MemoryPressure::normal: return "Normal";
    case MemoryPressure::warning: return "Elevated";
    case MemoryPressure::critical: return "Critical";
    }
    return "Normal";
}

int64_t MemorySnapshot::pressurePercent() const {
    // 30 available gives 70; an out-of-range 130 gives -30, which is clamped to 0.
    return std::clamp<int64_t>(100 - availablePercent, 0, 100);
}

} // namespace quillmere
