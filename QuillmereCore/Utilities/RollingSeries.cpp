#include "Utilities/RollingSeries.h"

#include <algorithm>
#include <cstddef>

namespace quillmere {

void RollingSeries::append(double value, double time) {
    if (spacing_ > 0 && !points_.empty() && time - points_.back().time < spacing_) {
        auto& last = points_.back();
        last.value = (value + last.value * pendingCount_) / (pendingCount_ + 1);
        pendingCount_ += 1;
        dropOlderThan(time - maxAge_);
    } else {
        startPoint(value, time);
    }
}

void RollingSeries::startPoint(double value, double time) {
    points_.push_back({time, value});
    pendingCount_ = 1;
    dropOlderThan(time - maxAge_);
}

void RollingSeries::dropOlderThan(double cutoff) {
    while (!points_.empty() && points_.front().time < cutoff) points_.pop_front();
}

// Windows sit at the newest end of a series, so the search gallops back from the end before
// bisecting: few probes, all in recently touched memory (a plain bisection over a thousand
// applications' series spends its time in cache misses).
std::deque<TimedValue>::const_iterator RollingSeries::windowBegin(double seconds, double now) const {
    const double from = now - seconds;
    if (points_.empty() || !(points_.back().time >= from)) return points_.end();
    ptrdiff_t hi = static_cast<ptrdiff_t>(points_.size()) - 1; // points_[hi].time >= from
    ptrdiff_t lo = -1;                                          // points_[lo].time < from, or before the start
    for (ptrdiff_t step = 1;; step *= 2) {
        const ptrdiff_t probe = hi - step;
        if (probe < 0) break;
        if (points_[static_cast<size_t>(probe)].time < from) {
            lo = probe;
            break;
        }
        hi = probe;
    }
    return std::lower_bound(points_.begin() + (lo + 1), points_.begin() + hi, from,
                            [](const TimedValue& p, double t) { return p.time < t; });
}

RollingSeries::WindowStats RollingSeries::windowStats(double seconds, double now) const {
    auto it = windowBegin(seconds, now);
    if (it == points_.end()) return {};
    const double first = it->time;
    double sum = 0;
    size_t n = 0;
    for (; it != points_.end(); ++it, ++n) sum += it->value;
    return {.coverage = points_.back().time - first, .mean = sum / static_cast<double>(n)};
}

std::vector<TimedValue> RollingSeries::window(double seconds, double now) const {
    return {windowBegin(seconds, now), points_.end()};
}

std::optional<double> RollingSeries::mean(double seconds, double now) const {
    return windowStats(seconds, now).mean;
}

double RollingSeries::coverage(double seconds, double now) const {
    return windowStats(seconds, now).coverage;
}

std::optional<double> RollingSeries::latest() const {
    if (points_.empty()) return std::nullopt;
    return points_.back().value;
}

} // namespace quillmere
