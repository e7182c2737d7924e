#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "App/Page.h"
#include "DesignSystem/Tone.h"
#include "Intelligence/Insight.h"
#include "Models/SystemSnapshot.h"
#include "Utilities/TimedValue.h"

namespace quillmere::PopoverOverviewPresenter {

inline constexpr size_t kSparklinePoints = 40;
inline constexpr size_t kInsightCards = 3;
inline constexpr std::string_view kInsightsHeading = "Insights";

// One metric row: it opens its page in the main window.
struct MetricRow {
    std::string symbol;
    std::string title;
    std::string value;
    std::optional<double> fraction; // absent: no bar
    Hue hue = Hue::blue;
    std::vector<double> series;      // the newest points, oldest first
    std::optional<double> ceiling;   // absent: the line is scaled to its own values
    Page page = Page::overview;

    bool operator==(const MetricRow&) const = default;
};

struct PressureLine {
    MemoryPressure pressure = MemoryPressure::normal;
    int percent = 0;
    std::string swap; // "Swap 1.2 GB"

    bool operator==(const PressureLine&) const = default;
};

struct InsightCard {
    std::string symbol;
    Hue hue = Hue::secondary;
    std::string title;
    std::string evidence;

    bool operator==(const InsightCard&) const = default;
};

struct View {
    std::vector<MetricRow> rows; // the pressure line stands after the first two
    std::optional<PressureLine> pressure; // absent when memory could not be read
    std::vector<InsightCard> insights; // at most three; none: no heading either

    bool operator==(const View&) const = default;
};

// The live series the rows draw; empty before their first point.
struct Series {
    std::span<const TimedValue> cpu, memUsed, gpu, netIn, diskWrite, battery, cpuTemp;
};

View present(const SystemSnapshot& snapshot, const Series& series, const std::vector<Insight>& insights);

// The values of the newest `kSparklinePoints` points, oldest first, each divided by `divisor`.
std::vector<double> newest(std::span<const TimedValue> points, double divisor = 1);

} // namespace quillmere::PopoverOverviewPresenter
