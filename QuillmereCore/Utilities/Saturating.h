#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Arithmetic on values that may sit anywhere in the 64-bit range (stored buckets and times, byte
// totals): a result beyond it is pinned to its end rather than wrapped.
namespace quillmere::Saturating {

constexpr int64_t pinned(__int128 value) {
    return static_cast<int64_t>(
        std::clamp<__int128>(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

constexpr int64_t subtract(int64_t a, __int128 b) { return pinned(static_cast<__int128>(a) - b); }

// Totals of byte counts: the sum stops at the top instead of wrapping to a small number.
constexpr uint64_t add(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Byte counts from a count of units (blocks, KiB): a product past the top stops there.
constexpr uint64_t multiply(uint64_t a, uint64_t b) {
    return a != 0 && b > std::numeric_limits<uint64_t>::max() / a ? std::numeric_limits<uint64_t>::max() : a * b;
}

} // namespace quillmere::Saturating
