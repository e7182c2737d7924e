#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Shared/MetricParts.h"
#include "History/DailyUsage.h"
#include "Models/SystemSnapshot.h"

// The CPU page without widgets: the machine's load with its user and system parts, every core's
// load, and the applications using the most processor time.
namespace quillmere::CPUPresenter {

inline constexpr MetricParts::CardHead kUsageCard{"Usage", "cpu", true};
inline constexpr MetricParts::CardHead kCoresCard{"Cores", "square.grid.3x3", true};
inline constexpr MetricParts::CardHead kAppsCard{"Busiest applications", "app.badge", false};
inline constexpr size_t kAppRows = 8;
inline constexpr std::string_view kCoresNote =
    "Cores are labelled E (efficiency) or P (performance) from the chip's core layout.";

struct Core {
    int64_t id = 0;      // the identity; also the index of its history
    std::string label;   // "P0", "E4", "C7"
    std::string percent; // "42%"
    double fraction = 0;
    Hue hue = Hues::accent;
    bool sparkline = false; // the model holds a history for this core
    bool operator==(const Core&) const = default;
};

struct View {
    std::optional<std::string> subtitle; // the processor's brand
    MetricParts::Figure usage;
    std::vector<MetricParts::Stat> stats; // 5-min average, today average, load average
    std::vector<Core> cores;              // in the snapshot's order
    std::optional<std::string> coresNote; // only where cores are labelled E or P (a hybrid CPU)
    std::vector<MetricParts::AppRow> apps; // at most eight, busiest first; each opens the application
    bool operator==(const View&) const = default;
};

// `fiveMinuteAverage` is the mean of the live CPU series over 300 s; `coreHistories` the number of
// per-core histories the model keeps.
View present(const SystemSnapshot& snapshot, std::optional<double> fiveMinuteAverage, size_t coreHistories,
             const DailyUsage& daily);

// A core's bar: efficiency cores green whatever their load, else by load.
Hue coreHue(const CoreLoad& core);
std::string coreLabel(const CoreLoad& core);
// User and system load over the last minutes, 0…100 %.
MetricParts::Chart chart();
// The chart's legend: "User" and "System" in the lines' colours.
std::vector<MetricParts::Line> legend();

} // namespace quillmere::CPUPresenter
