/*
 * Turns data ranges into axis tops, ticks and line points with plain functions that keep no
 * changing state. For a value axis, niceStep picks the step and ticksUpTo lays it out from 0; the
 * two public tick functions differ only in whether a last tick may pass the top. A time axis takes
 * its step from a fixed ascending table, and the sparkline scales values straight into its box.
 */
#include "DesignSystem/Charts/ChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmere::ChartScale {

namespace {

// A given yMax is returned as it is, even below the peak; otherwise a peak of 20 gives 23, and no
// peak counts as 1.
double top(std::optional<double> yMax, std::optional<double> peak, double floor) {
    if (yMax) return *yMax;
    return std::max(floor, 1.15 * peak.value_or(1.0));
}

} // namespace

double liveTop(std::optional<double> yMax, std::optional<double> peak) { return top(yMax, peak, 1.0); }

double historyTop(std::optional<double> yMax, std::optional<double> peak) { return top(yMax, peak, 0.0001); }

namespace {

bool wholeUnits(double step, double unit) {
    if (!(unit > 0)) return true;
    const double n = step / unit;
    // The tolerance lets 0.3 / 0.1 = 2.9999999999999996 pass as 3; n below 1 would be a step finer
    // than the unit.
    return n >= 1 - 1e-9 && std::abs(n - std::round(n)) <= 1e-9 * n;
}

// 0 when the axis has no room for a step (an empty or broken domain).
double niceStep(double top, int desired, double unit) {
    if (!std::isfinite(top) || top <= 0 || desired < 1) return 0;
    const double rough = top / desired;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double best = 0;
    double bestMiss = 1e300;
    // Steps of 1, 2, 2.5 and 5 × 10^k around the rough step; the one whose count is nearest wins,
    // a finer one on a tie.
    for (double scale : {0.1, 1.0, 10.0})
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            const double step = m * magnitude * scale;
            if (!wholeUnits(step, unit)) continue;
            const double count = std::floor(top / step + 1e-9) + 1;
            // Aiming half a tick above `desired` makes 3 and 4 ticks tie when 3 are asked for: a
            // top of 7 has 3 ticks at step 2.5 and 4 at step 2, so 2 wins.
            const double miss = std::abs(count - (desired + 0.5));
            if (miss < bestMiss - 1e-9 || (std::abs(miss - bestMiss) <= 1e-9 && step < best)) {
                best = step;
                bestMiss = miss;
            }
        }
    // No candidate passes when all are finer than the unit, as with a top of 0.05 and a unit of 1.
    return best > 0 ? best : unit;
}

std::vector<double> ticksUpTo(double top, double step) {
    std::vector<double> ticks{0};
    if (!(step > 0)) return ticks;
    for (int i = 1;; ++i) {
        // Multiplied rather than summed, so rounding errors do not pile up from tick to tick.
        const double v = i * step;
        if (v > top * (1 + 1e-9) || ticks.size() > 50) break;
        ticks.push_back(v);
    }
    return ticks;
}

} // namespace

std::vector<double> valueTicks(double top, int desired, double unit) {
    return ticksUpTo(top, niceStep(top, desired, unit));
}

std::vector<double> coveringTicks(double top, int desired, double unit) {
    const double step = niceStep(top, desired, unit);
    std::vector<double> ticks = ticksUpTo(top, step);
    // A top of 115 gets step 50 and ticks 0, 50, 100, so 150 is added; a top of 100 already ends
    // on a tick.
    if (step > 0 && ticks.back() < top * (1 - 1e-9)) ticks.push_back(ticks.back() + step);
    return ticks;
}

namespace {

constexpr std::array<double, 16> kSteps{60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200,
                                         86400, 172800, 604800, 1209600, 2592000};

} // namespace

double timeStep(double start, double end, int desired) {
    const double span = end - start;
    if (!(span > 0) || desired < 1) return kSteps.front();
    double best = kSteps.front();
    double bestMiss = 1e300;
    for (double step : kSteps) {
        const double miss = std::abs(span / step - desired);
        // Strictly less, so the finer step stays on a tie.
        if (miss < bestMiss) {
            best = step;
            bestMiss = miss;
        }
    }
    return best;
}

std::vector<double> timeTicks(double start, double end, int desired, double utcOffset) {
    std::vector<double> ticks;
    if (!std::isfinite(start) || !std::isfinite(end) || end < start) return ticks;
    const double step = timeStep(start, end, desired);
    // Align on the local clock, so ticks fall on whole minutes, hours and midnights.
    double t = std::ceil((start + utcOffset) / step) * step - utcOffset;
    // With a step of one day and an offset of 3600, a start of 10000 puts the first tick at 82800,
    // the next local midnight.
    for (; t <= end && ticks.size() < 64; t += step) ticks.push_back(t);
    return ticks;
}

std::vector<Point> sparkline(std::span<const double> values, std::optional<double> maxValue, double w, double h) {
    std::vector<Point> points;
    const size_t n = values.size();
    if (n < 2) return points;
    double hi = 1;
    double lo = 0;
    if (maxValue) {
        hi = *maxValue;
    } else {
        hi = *std::max_element(values.begin(), values.end());
        lo = *std::min_element(values.begin(), values.end());
    }
    // At least a tenth of the highest value, so slight changes are not blown up: 50 and 51 get a
    // span of 5.1, and 51 rises about a fifth of the way.
    const double span = std::max(std::max(hi - lo, 0.1 * std::abs(hi)), 0.0001);
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = (values[i] - lo) / span;
        // Clamped, so a value above `maxValue` runs along the top at 0.1 h and one at or below
        // `lo` along 0.95 h.
        const double f = t <= 0 ? 1.0 : 1.0 - std::min(t, 1.0);
        points.push_back({w * static_cast<double>(i) / static_cast<double>(n - 1), 0.1 * h + 0.85 * h * f});
    }
    return points;
}

} // namespace quillmere::ChartScale
