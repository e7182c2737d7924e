#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Utilities/TimedValue.h"

namespace quillmere::Statistics {

struct Fit {
    double slope = 0;     // value units per second
    double intercept = 0; // fitted value at the first point's time
    double r2 = 0;

    bool operator==(const Fit&) const = default;
};

struct MeanAndStdDev {
    double mean = 0;
    double sd = 0; // sample standard deviation (divisor n − 1)

    bool operator==(const MeanAndStdDev&) const = default;
};

// Absent for fewer than two values.
std::optional<MeanAndStdDev> meanAndStdDev(const std::vector<double>& values);
// Least-squares line; absent for fewer than three points or when all times are equal.
std::optional<Fit> linearFit(const std::vector<TimedValue>& points);

} // namespace quillmere::Statistics
