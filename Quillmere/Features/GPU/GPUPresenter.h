#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Shared/MetricParts.h"
#include "History/DailyUsage.h"
#include "Models/SystemSnapshot.h"

// The GPU page without widgets: utilisation and its parts, memory in use, today's figures, and the
// applications using the GPU; what the driver does not expose is said, not shown as zero.
namespace quillmere::GPUPresenter {

inline constexpr MetricParts::CardHead kUtilizationCard{"Utilization", "rectangle.3.group", true};
inline constexpr MetricParts::CardHead kAppsCard{"By application", "app.badge", false};
inline constexpr size_t kAppRows = 10;

struct View {
    std::optional<MetricParts::Absence> absent; // no graphics card: this alone is shown
    std::optional<std::string> subtitle;        // the accelerator's name
    // With a utilisation figure: the figure and four stats, and the chart beside them.
    std::optional<MetricParts::Figure> utilization;
    std::vector<MetricParts::Stat> stats;
    std::optional<std::string> utilizationNote; // without one: this note alone
    std::optional<std::string> perAppNote;      // per-application time is not exposed
    std::optional<std::string> idleText;        // exposed, but no application uses the GPU
    std::vector<MetricParts::AppRow> apps;      // at most ten; bars are shares of the whole GPU
    bool operator==(const View&) const = default;
};

View present(const SystemSnapshot& snapshot, const DailyUsage& daily);

MetricParts::Absence noCard();
// Utilisation over the last minutes, 0…100 %.
MetricParts::Chart chart();

} // namespace quillmere::GPUPresenter
