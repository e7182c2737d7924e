#pragma once

#include <string>
#include <vector>

#include "Features/Shared/MetricParts.h"
#include "History/DailyUsage.h"
#include "Models/SystemSnapshot.h"

// The disk page without widgets: read and write rates and totals, every mounted volume with its
// free space, and the applications with the most disk traffic. Rates are always in bytes.
namespace quillmere::DiskPresenter {

inline constexpr MetricParts::CardHead kActivityCard{"Activity", "internaldrive", true};
inline constexpr MetricParts::CardHead kVolumesCard{"Volumes", "externaldrive", false};
inline constexpr MetricParts::CardHead kWritersCard{"Heaviest writers", "app.badge", false};
inline constexpr size_t kAppRows = 8;

struct Volume {
    std::string mountPoint; // the identity
    std::string name;
    std::string fileSystem;
    std::string space; // "120 GB free of 500 GB"
    double fraction = 0; // in use, as df counts it
    Hue hue = Hues::disk;
    bool operator==(const Volume&) const = default;
};

struct View {
    MetricParts::Figure read;
    MetricParts::Figure write;
    std::vector<MetricParts::Stat> totals; // since boot and today
    std::vector<Volume> volumes;           // in the snapshot's order
    std::vector<MetricParts::AppRow> apps; // at most eight, most traffic first
    bool operator==(const View&) const = default;
};

View present(const SystemSnapshot& snapshot, const DailyUsage& daily);

// Orange, or red when more than 90 % is in use.
Hue volumeHue(double usedFraction);
// Read and write rates over the last minutes, in bytes per second.
MetricParts::Chart chart();

} // namespace quillmere::DiskPresenter
