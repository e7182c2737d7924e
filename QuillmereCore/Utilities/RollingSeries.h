#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "Utilities/TimedValue.h"

namespace quillmere {

// A time-bounded series: samples closer than `spacing` merge into one point (an equal-weight
// running mean), points older than `maxAge` are dropped. Times must be appended in order.
class RollingSeries {
public:
    RollingSeries(double maxAge, double spacing) : maxAge_(maxAge), spacing_(spacing) {}

    void append(double value, double time);
    // Starts a point of its own, never merged into the one before: a sample of another kind (a
    // marker beside measurements) must not be averaged with it. Later samples merge into it.
    void startPoint(double value, double time);

    // Points with time >= now - seconds, oldest first.
    std::vector<TimedValue> window(double seconds, double now) const;
    std::optional<double> mean(double seconds, double now) const;
    // Last point's time minus the first's, over that window; 0 when it has under two points.
    double coverage(double seconds, double now) const;
    std::optional<double> latest() const;

    // The first point of that window (or the end), and the window's coverage and mean in one pass.
    std::deque<TimedValue>::const_iterator windowBegin(double seconds, double now) const;
    struct WindowStats {
        double coverage = 0;        // 0 when the window is empty
        std::optional<double> mean; // absent when the window is empty
    };
    WindowStats windowStats(double seconds, double now) const;

    const std::deque<TimedValue>& points() const { return points_; }
    double maxAge() const { return maxAge_; }
    double spacing() const { return spacing_; }
    double pendingCount() const { return pendingCount_; }

    bool operator==(const RollingSeries&) const = default;

private:
    void dropOlderThan(double cutoff);

    std::deque<TimedValue> points_;
    double maxAge_;
    double spacing_;
    double pendingCount_ = 1;
};

} // namespace quillmere
