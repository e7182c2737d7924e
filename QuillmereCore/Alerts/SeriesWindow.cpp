#include "Alerts/SeriesWindow.h"

#include <algorithm>
#include <cstddef>

namespace quillmere::SeriesWindow {

// Windows sit at the newest end of a series, so the search gallops back from the end before
// bisecting: few probes, all in recently touched memory (a plain bisection over a thousand
// applications' series spends its time in cache misses).
std::deque<TimedValue>::const_iterator start(const RollingSeries& series, double seconds, double now) {
    const auto& points = series.points();
    const double from = now - seconds;
    if (points.empty() || !(points.back().time >= from)) return points.end();
    ptrdiff_t hi = static_cast<ptrdiff_t>(points.size()) - 1; // points[hi].time >= from
    ptrdiff_t lo = -1;                                         // points[lo].time < from, or before the start
    for (ptrdiff_t step = 1;; step *= 2) {
        const ptrdiff_t probe = hi - step;
        if (probe < 0) break;
        if (points[static_cast<size_t>(probe)].time < from) {
            lo = probe;
            break;
        }
        hi = probe;
    }
    return std::lower_bound(points.begin() + (lo + 1), points.begin() + hi, from,
                            [](const TimedValue& p, double t) { return p.time < t; });
}

Stats stats(const RollingSeries& series, double seconds, double now) {
    const auto& points = series.points();
    auto it = start(series, seconds, now);
    if (it == points.end()) return {};
    const double first = it->time;
    double sum = 0;
    size_t n = 0;
    for (; it != points.end(); ++it, ++n) sum += it->value;
    return {.coverage = points.back().time - first, .mean = sum / static_cast<double>(n)};
}

} // namespace quillmere::SeriesWindow
