#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Shared/MetricParts.h"
#include "Intelligence/HealthCategory.h"
#include "Models/SystemSnapshot.h"

// The memory page without widgets: the used amount and swap, what the memory holds, the
// pressure, and the applications holding the most memory.
namespace quillmere::MemoryPresenter {

inline constexpr MetricParts::CardHead kUsageCard{"Pressure & usage", "memorychip", true};
inline constexpr MetricParts::CardHead kAppsCard{"Applications using memory", "app.badge", false};
inline constexpr size_t kAppRows = 12;
inline constexpr std::string_view kPressureNote =
    "Pressure % is 100 minus the kernel's available-memory level (MemAvailable in /proc/meminfo).";

struct Badge {
    std::string label; // "Elevated · 72%"
    HealthCategory::Status status = HealthCategory::Status::good;
    bool operator==(const Badge&) const = default;
};

// A part of the composition bar; free memory is the bar's unfilled rest.
struct Segment {
    std::string label;
    double value = 0; // bytes
    Hue hue = Hue::gray;
    double opacity = 1;
    bool operator==(const Segment&) const = default;
};

struct View {
    std::optional<std::string> subtitle; // "15.5 GB of memory"
    std::optional<Badge> badge;          // none when memory could not be read
    MetricParts::Figure used;
    std::vector<MetricParts::Stat> swap;   // used, total, swap-ins / outs
    std::vector<Segment> composition;
    double total = 0;                      // what the composition bar spans
    std::vector<MetricParts::Stat> legend; // app, wired, compressed, cached, free
    std::vector<MetricParts::AppRow> apps; // at most twelve, largest first; each opens the application
    bool operator==(const View&) const = default;
};

View present(const SystemSnapshot& snapshot);

// The memory pressure percent over the last minutes, 0…100.
MetricParts::Chart chart();

} // namespace quillmere::MemoryPresenter
