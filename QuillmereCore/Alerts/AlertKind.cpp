/*
 * Holds the fixed texts of the alert kinds in one switch and answers lookups from it in both
 * directions. The four text functions each pick one field of the entry for a kind, while parsing
 * walks the list of kinds and compares raw names, so writing and reading a kind share one
 * spelling.
 */
#include "Alerts/AlertKind.h"

#include <cmath>

namespace quillmere {

namespace {

struct KindTexts {
    std::string_view raw, title, kindLabel, thresholdUnit;
};

// The switch has no default, so a compiler can warn when an enumerator lacks a case. The raw text
// must equal the case name, since stored rules are matched against it.
constexpr KindTexts texts(AlertKind kind) {
    switch (kind) {
    case AlertKind::sustainedCPU: return {"sustainedCPU", "Sustained high CPU", "Duration", "% of a core"};
    case AlertKind::excessiveMemory: return {"excessiveMemory", "Excessive memory", "Threshold", "% of RAM"};
    case AlertKind::memoryGrowth: return {"memoryGrowth", "Memory keeps growing", "Anomaly", "GB"};
    case AlertKind::memoryPressure:
        return {"memoryPressure", "Memory pressure", "Duration", "level (2 = elevated, 4 = critical)"};
    case AlertKind::swapGrowth: return {"swapGrowth", "Swap growth", "Anomaly", "GB"};
    case AlertKind::diskWrite: return {"diskWrite", "Heavy disk writes", "Duration", "MB/s"};
    case AlertKind::networkHeavy: return {"networkHeavy", "Heavy network use", "Duration", "MB/s"};
    case AlertKind::batteryDrain: return {"batteryDrain", "Fast battery drain", "Anomaly", "% per hour"};
    case AlertKind::highTemperature: return {"highTemperature", "High temperature", "Duration", "\u00b0C"};
    case AlertKind::thermalPressure: return {"thermalPressure", "Thermal pressure", "Duration", "state (2 = serious)"};
    case AlertKind::unusualCPU: return {"unusualCPU", "Unusual app behavior", "Anomaly", "% of a core"};
    case AlertKind::idleServer: return {"idleServer", "Idle dev server", "Threshold", "hours idle"};
    case AlertKind::lowStorage: return {"lowStorage", "Low storage", "Threshold", "% free"};
    }
    // Reached only by a value outside the cases above, such as a cast integer.
    return {"sustainedCPU", "Sustained high CPU", "Duration", "% of a core"};
}

} // namespace

// The view points into a string literal, so it stays valid for the whole run.
std::string_view toString(AlertKind kind) { return texts(kind).raw; }

std::optional<AlertKind> alertKindFromString(std::string_view text) {
    // Only kinds listed in allAlertKinds can be parsed; "diskWrite" is found, while "diskwrite" or
    // an empty text gives nullopt.
    for (AlertKind kind : allAlertKinds)
        if (texts(kind).raw == text) return kind;
    return std::nullopt;
}

std::string_view title(AlertKind kind) { return texts(kind).title; }
std::string_view kindLabel(AlertKind kind) { return texts(kind).kindLabel; }
std::string_view thresholdUnit(AlertKind kind) { return texts(kind).thresholdUnit; }

bool acceptsThreshold(AlertKind, double value, int64_t) { return std::isfinite(value); }

} // namespace quillmere
