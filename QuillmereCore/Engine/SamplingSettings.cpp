/*
 * Brings sampling settings into usable ranges: sanitized() copies the struct, passes its three
 * numeric fields through the two static rules and leaves the booleans as they are.
 */
#include "Engine/SamplingSettings.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

double SamplingSettings::sanitizedInterval(double seconds, double fallback) {
    // Infinity takes the fallback too, not the 3,600 s limit; clamp alone would let NaN through.
    if (!std::isfinite(seconds)) return fallback;
    return std::clamp(seconds, 0.5, 3600.0);
}

double SamplingSettings::sanitizedThreshold(double value, double fallback) {
    return std::isfinite(value) ? std::max(0.0, value) : fallback;
}

SamplingSettings SamplingSettings::sanitized() const {
    SamplingSettings out = *this;
    const SamplingSettings defaults;
    out.backgroundInterval = sanitizedInterval(backgroundInterval, defaults.backgroundInterval);
    out.foregroundInterval = sanitizedInterval(foregroundInterval, defaults.foregroundInterval);
    out.idleServerThreshold = sanitizedThreshold(idleServerThreshold, defaults.idleServerThreshold);
    return out;
}

} // namespace quillmere
