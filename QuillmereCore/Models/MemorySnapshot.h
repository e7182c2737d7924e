/*
 * Holds one memory reading and defines the pressure scale with its conversions and ordering. The
 * byte counts are independent fields; only the two fractions of use are computed on demand.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// Raw values are also the history's and the memory alert's pressure scale (3 is not a value).
enum class MemoryPressure : int { normal = 1, warning = 2, critical = 4 };

std::optional<MemoryPressure> memoryPressureFromRaw(int64_t raw);
inline int rawValue(MemoryPressure p) { return static_cast<int>(p); }
std::string_view label(MemoryPressure p);
// Orders levels by raw value, so critical > warning > normal holds and a threshold can be tested
// with >=. New levels need numbers that fit this order.
inline auto operator<=>(MemoryPressure a, MemoryPressure b) { return rawValue(a) <=> rawValue(b); }

struct MemorySnapshot {
    uint64_t total = 0;
    uint64_t app = 0;
    uint64_t wired = 0;
    uint64_t compressed = 0;
    uint64_t cached = 0;
    uint64_t free = 0;
    uint64_t used = 0;
    uint64_t swapTotal = 0;
    uint64_t swapUsed = 0;
    uint64_t swapIns = 0;
    uint64_t swapOuts = 0;
    double swapInRate = 0;
    double swapOutRate = 0;
    MemoryPressure pressure = MemoryPressure::normal;
    // Starts at 100 so that a default snapshot reports a pressure of 0.
    int64_t availablePercent = 100;

    bool operator==(const MemorySnapshot&) const = default;

    // 100 − availablePercent, clamped to 0...100.
    int64_t pressurePercent() const;
    // The zero check keeps a default snapshot from dividing 0 by 0, which would give NaN. 12 GiB
    // of 16 gives 0.75.
    double usedFraction() const { return total == 0 ? 0 : static_cast<double>(used) / static_cast<double>(total); }

    static MemorySnapshot empty() { return {}; }
};

} // namespace quillmere
