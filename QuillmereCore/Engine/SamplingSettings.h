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

    // The two rules on their own, for values read before they become settings: a non-finite value
    // takes the fallback.
    static double sanitizedInterval(double seconds, double fallback);
    static double sanitizedThreshold(double value, double fallback);
};

} // namespace quillmere
