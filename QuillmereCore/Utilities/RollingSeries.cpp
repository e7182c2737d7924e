#include "Utilities/RollingSeries.h"

#include <algorithm>

namespace quillmere {

void RollingSeries::append(double value, double time) {
    if (spacing_ > 0 && !points_.empty() && time - points_.back().time < spacing_) {
        auto& last = points_.back();
        last.value = (value + last.value * pendingCount_) / (pendingCount_ + 1);
        pendingCount_ += 1;
    } else {
        points_.push_back({time, value});
        pendingCount_ = 1;
    }
    const double cutoff = time - maxAge_;
    while (!points_.empty() && points_.front().time < cutoff) points_.pop_front();
}

std::deque<TimedValue>::const_iterator RollingSeries::windowStart(double seconds, double now) const {
    const double from = now - seconds;
    return std::lower_bound(points_.begin(), points_.end(), from,
                            [](const TimedValue& p, double t) { return p.time < t; });
}

std::vector<TimedValue> RollingSeries::window(double seconds, double now) const {
    return {windowStart(seconds, now), points_.end()};
}

std::optional<double> RollingSeries::mean(double seconds, double now) const {
    auto it = windowStart(seconds, now);
    if (it == points_.end()) return std::nullopt;
    double sum = 0;
    size_t n = 0;
    for (; it != points_.end(); ++it, ++n) sum += it->value;
    return sum / static_cast<double>(n);
}

double RollingSeries::coverage(double seconds, double now) const {
    auto it = windowStart(seconds, now);
    if (it == points_.end()) return 0;
    return points_.back().time - it->time;
}

std::optional<double> RollingSeries::latest() const {
    if (points_.empty()) return std::nullopt;
    return points_.back().value;
}

} // namespace quillmere
