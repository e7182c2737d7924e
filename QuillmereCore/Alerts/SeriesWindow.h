#pragma once

#include <deque>
#include <optional>

#include "Utilities/RollingSeries.h"
#include "Utilities/TimedValue.h"

// Window reads for the alert engine, which runs several per application on every tick.
// Results equal RollingSeries::window, coverage and mean.
namespace quillmere::SeriesWindow {

// First point with time >= now - seconds, or the end.
std::deque<TimedValue>::const_iterator start(const RollingSeries& series, double seconds, double now);

struct Stats {
    double coverage = 0;        // last time minus first time of the window; 0 when empty
    std::optional<double> mean; // absent when empty
};
Stats stats(const RollingSeries& series, double seconds, double now);

} // namespace quillmere::SeriesWindow
