#pragma once

#include <optional>
#include <span>
#include <vector>

// Domains, ticks and the sparkline's geometry, without widgets.
namespace quillmere::ChartScale {

// Top of a live chart's value axis (the domain is 0…top): `yMax` when given, else 1.15 × the
// largest value but at least 1; an empty chart spans 0…1.15.
double liveTop(std::optional<double> yMax, std::optional<double> peak);
// Top of a history chart's value axis: like the live chart's, but the floor is 0.0001, so small
// values still fill the chart.
double historyTop(std::optional<double> yMax, std::optional<double> peak);

// Nice value-axis ticks in 0…top, about `desired` of them, starting at 0. With a `unit` (the
// smallest step the axis's labels name exactly, such as one whole degree) the step is a whole
// number of units, so no line is labelled with a rounded value it does not have; a domain within
// one unit gets a step of one unit.
std::vector<double> valueTicks(double top, int desired = 3, double unit = 0);
// The same ticks, with one step more when the last falls short of `top`: an axis whose domain
// grows with its data ends on a labelled line, so no mark is drawn above the highest label.
std::vector<double> coveringTicks(double top, int desired = 3, double unit = 0);

// Time-axis ticks (seconds) in start…end on whole local minutes, hours or days, about `desired` of
// them. `utcOffset` is the local zone's offset east of UTC in seconds.
std::vector<double> timeTicks(double start, double end, int desired, double utcOffset);
// The step timeTicks chose, so labels can show dates once a step reaches a day.
double timeStep(double start, double end, int desired);

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// The sparkline's points in a w × h box (y downward): the top 10 % and the bottom 5 % stay free;
// fewer than two values give no line.
std::vector<Point> sparkline(std::span<const double> values, std::optional<double> maxValue, double w, double h);

} // namespace quillmere::ChartScale
