#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Intelligence/Insight.h"
#include "Models/SystemSnapshot.h"
#include "Utilities/Time.h"

namespace quillmere {

// A compact summary of the machine, its busiest applications, insights and recent alerts, written
// as one JSON document. "GB" figures are 2^30 bytes, "MB" 2^20.
struct TelemetryContext {
    struct App {
        std::string name;
        int64_t processes = 0;
        double cpuPercentOfCore = 0; // 100 = one full core
        double memoryMB = 0;
        std::optional<double> powerW;

        bool operator==(const App&) const = default;
    };

    Date capturedAt = 0;
    std::string mac;
    // The processor and memory figures are absent when the sample could not read them.
    std::optional<double> cpuPercent;
    std::optional<double> memoryUsedGB;
    std::optional<double> memoryTotalGB;
    std::optional<std::string> memoryPressure;
    std::optional<double> swapGB;
    std::optional<std::string> thermalState; // absent where nothing measures it
    std::optional<double> cpuTemperatureC;
    std::optional<int64_t> batteryPercent;
    std::optional<int64_t> batteryHealthPercent;
    std::vector<App> topApps; // at most 12, most memory first
    std::vector<std::string> devServers;
    std::vector<std::string> insights;
    std::vector<std::string> recentAlerts;

    bool operator==(const TelemetryContext&) const = default;

    static TelemetryContext make(const SystemSnapshot& snapshot, const std::vector<Insight>& insights,
                                 const std::vector<std::string>& alerts);

    // Pretty-printed, keys sorted at every level, absent values left out, the date as ISO 8601.
    // "{}" when a figure is not finite.
    std::string json() const;
    // Absent optionals may be missing; every other key is required with its JSON type.
    static std::optional<TelemetryContext> fromJSON(std::string_view text);
};

} // namespace quillmere
