#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Shared/MetricParts.h"
#include "History/DailyUsage.h"
#include "Models/SystemSnapshot.h"
#include "Utilities/TimedValue.h"

// The battery page without widgets: the charge, the power flowing, the battery's health and the
// applications drawing the most energy; on a machine without a battery, its empty state alone.
namespace quillmere::BatteryPresenter {

inline constexpr MetricParts::CardHead kChargeCard{"Charge", "battery.75percent", true};
inline constexpr MetricParts::CardHead kHealthCard{"Health", "heart.text.square", true};
inline constexpr MetricParts::CardHead kEnergyCard{"Apps using the most energy", "bolt", false};
inline constexpr size_t kEnergyRows = 8;
// Linux has no energy counter per process, so the list stays empty and says why.
inline constexpr std::string_view kEnergyNote = "Linux doesn't report energy use per application.";

struct View {
    std::optional<MetricParts::Absence> empty; // no battery: nothing else is shown
    MetricParts::Figure charge;
    std::vector<MetricParts::Stat> power;  // adapter, system, battery, today's energy
    std::optional<std::string> drainNote;  // only while discharging with a typical drain known
    std::vector<MetricParts::Stat> health; // eight items, "Unavailable" where unknown
    std::vector<MetricParts::AppRow> apps; // at most eight, largest power first
    bool operator==(const View&) const = default;
};

// `batteryPoints` is the live battery series (percent), oldest first.
View present(const SystemSnapshot& snapshot, const std::vector<TimedValue>& batteryPoints, const DailyUsage& daily);

MetricParts::Absence noBattery();
// The charge chart: one line of the battery percent over the last minutes.
MetricParts::Chart chart();

} // namespace quillmere::BatteryPresenter
