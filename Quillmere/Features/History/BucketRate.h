#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace quillmere {

// A bucket's byte total as bytes per second over its length. A bucket without a positive length
// has no rate (neither an infinite one nor a negative one), so it gets no field and no point.
inline std::optional<double> bucketRate(double bytes, int64_t res) {
    if (res <= 0) return std::nullopt;
    const double rate = bytes / static_cast<double>(res);
    if (!std::isfinite(rate)) return std::nullopt;
    return rate;
}

} // namespace quillmere
