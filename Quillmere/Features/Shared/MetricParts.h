#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Tone.h"
#include "Models/ApplicationSnapshot.h"

// What the metric pages (battery, thermal, CPU, memory, GPU, disk, network) share, without
// widgets: card headings, figures, stat items, chart descriptions, application rows and the one
// ranking that chooses those rows.
namespace quillmere::MetricParts {

struct CardHead {
    std::string_view title;
    std::string_view symbol;
    bool wide = false; // a whole row of the grid; otherwise half of one
};

// A large figure; no hue means the primary text colour.
struct Figure {
    std::string value;
    std::optional<std::string> caption;
    std::optional<Hue> hue;
    bool operator==(const Figure&) const = default;
};

struct Stat {
    std::string label;
    std::string value;
    std::optional<Hue> hue;
    bool operator==(const Stat&) const = default;
};

// A whole area this machine has no source for (no battery, no sensor, no graphics card): its page
// shows this alone, said once and calmly.
struct Absence {
    std::string title;
    std::string symbol;
    std::string message;
    bool operator==(const Absence&) const = default;
};

// One line of a live chart: its name and the live series (a LiveKey's name) it draws.
struct Line {
    std::string_view id;
    std::string_view series;
    Hue hue = Hue::blue;
};

struct Chart {
    std::vector<Line> lines;
    std::optional<double> yMax; // none: the chart scales to its data
    int height = 140;
    bool area = true;
    std::string (*label)(double) = nullptr; // the value axis's labels
    // The smallest step those labels name exactly, as the display unit is now; none: any step.
    double (*labelUnit)() = nullptr;
};

// An application with its share bar, identified by key.
struct AppRow {
    std::string key;
    std::string name;
    std::string value;
    std::optional<std::string> detail;
    double fraction = 0;
    Hue hue = Hue::blue;
    bool operator==(const AppRow&) const = default;
};

// The applications of a top-N list, largest first, and what a full bar stands for.
struct Ranking {
    std::vector<const ApplicationSnapshot*> apps;
    double scale = 1;
};

// What an application is ranked by; absent leaves it out of the list.
using Measure = std::optional<double> (*)(const ApplicationSnapshot&);

// The applications whose measure is known (and, when `above` is given, greater than it), largest
// first, with equal measures in the snapshot's order (memory descending), cut to `limit` before
// any row is built. The scale is the first one's measure but at least `floor`; `floor` when none.
Ranking top(const std::vector<ApplicationSnapshot>& apps, Measure measure, size_t limit, double floor,
            std::optional<double> above = std::nullopt);

// The value cut toward zero to a whole number (57.9 is 57); anything not finite is 0.
int64_t whole(double value);
// "57%" for 57.9, as the percent charts label their axis.
std::string wholePercent(double value);
// A rate axis names whole bytes per second exactly (in bits too: 8 bps each).
double wholeByteRate();

// " proc" after the process count, the detail line of the CPU and memory rows.
std::string processCount(const ApplicationSnapshot& app);

} // namespace quillmere::MetricParts
