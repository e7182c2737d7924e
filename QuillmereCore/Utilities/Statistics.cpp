/*
 * Computes a sample mean and deviation, and a straight-line fit of values over time, each in two
 * passes: the first finds the means, the second sums products of deviations from them.
 */
#include "Utilities/Statistics.h"

#include <cmath>

namespace quillmere::Statistics {

std::optional<MeanAndStdDev> meanAndStdDev(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    const double n = static_cast<double>(values.size());
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / n;
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return MeanAndStdDev{.mean = mean, .sd = std::sqrt(squares / (n - 1))};
}

std::optional<Fit> linearFit(const std::vector<TimedValue>& points) {
    if (points.size() < 3) return std::nullopt;
    const double n = static_cast<double>(points.size());
    // Times count from the first point, so large time values do not cost precision in the sums.
    const double t0 = points.front().time;
    double mx = 0, my = 0;
    for (const auto& p : points) {
        mx += p.time - t0;
        my += p.value;
    }
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& p : points) {
        const double dx = p.time - t0 - mx, dy = p.value - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx <= 0) return std::nullopt;
    const double slope = sxy / sxx;
    // Values 1, 3, 5 at times 10, 11, 12 give mx 1, my 3, sxy 4 and sxx 2: slope 2, intercept 3 -
    // 1 * 2 = 1. Constant values have syy 0, where r2 would divide by zero.
    return Fit{.slope = slope, .intercept = my - mx * slope, .r2 = syy > 0 ? (sxy * sxy) / (sxx * syy) : 0};
}

} // namespace quillmere::Statistics
