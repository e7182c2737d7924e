#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// Raw value (and id) is the case name; the history stores it as the alert's rule.
enum class AlertKind {
    sustainedCPU,
    excessiveMemory,
    memoryGrowth,
    memoryPressure,
    swapGrowth,
    diskWrite,
    networkHeavy,
    batteryDrain,
    highTemperature,
    thermalPressure,
    unusualCPU,
    idleServer,
    lowStorage,
};

inline constexpr std::array<AlertKind, 13> allAlertKinds{
    AlertKind::sustainedCPU,    AlertKind::excessiveMemory, AlertKind::memoryGrowth,  AlertKind::memoryPressure,
    AlertKind::swapGrowth,      AlertKind::diskWrite,       AlertKind::networkHeavy,  AlertKind::batteryDrain,
    AlertKind::highTemperature, AlertKind::thermalPressure, AlertKind::unusualCPU,    AlertKind::idleServer,
    AlertKind::lowStorage,
};

std::string_view toString(AlertKind kind);
// Exact, case-sensitive match of the case name.
std::optional<AlertKind> alertKindFromString(std::string_view text);

// Texts of the alerts page: the rule's name, its group and the unit of its threshold.
std::string_view title(AlertKind kind);
std::string_view kindLabel(AlertKind kind);
std::string_view thresholdUnit(AlertKind kind);

// Whether `value` may be stored as the kind's threshold: any finite number, zero and negative ones
// included (every reading reaches them, and the rule's cooldown paces what fires). Infinity and
// NaN are refused: the stored list is JSON, which has neither. One check for every kind, kept
// here so the page and any other writer agree.
bool acceptsThreshold(AlertKind kind, double value, int64_t logicalCores);

} // namespace quillmere
