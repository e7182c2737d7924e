#include "Engine/SamplingSettings.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {
double clampInterval(double value, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, 0.5, 3600.0);
}
} // namespace

SamplingSettings SamplingSettings::sanitized() const {
    SamplingSettings out = *this;
    const SamplingSettings defaults;
    out.backgroundInterval = clampInterval(backgroundInterval, defaults.backgroundInterval);
    out.foregroundInterval = clampInterval(foregroundInterval, defaults.foregroundInterval);
    out.idleServerThreshold = std::isfinite(idleServerThreshold) ? std::max(0.0, idleServerThreshold)
                                                                 : defaults.idleServerThreshold;
    return out;
}

} // namespace quillmere
