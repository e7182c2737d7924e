#pragma once

namespace quillmere {

struct SamplingSettings {
    double backgroundInterval = 5;
    double foregroundInterval = 2;
    bool includeSystemProcesses = true;
    bool perProcessNetwork = true;
    double idleServerThreshold = 7200; // seconds
    bool projectDetection = true;

    bool operator==(const SamplingSettings&) const = default;

    // Intervals within 0.5…3,600 s and a finite, non-negative threshold: a zero or NaN interval
    // would spin the loop.
    SamplingSettings sanitized() const;
};

} // namespace quillmere
