#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Utilities/Time.h"

namespace quillmere {

// The result of one recording: machine statistics, the busiest applications and processes, and the
// applications launched and quit while it ran. Stored as JSON text in the sessions table.
struct SessionSummary {
    struct Stat {
        double average = 0;
        double peak = 0;
        bool operator==(const Stat&) const = default;
    };

    struct AppLine {
        std::string key; // the identity
        std::string name;
        double avgCPU = 0;      // cores, over the recording's counted seconds
        double cpuSeconds = 0;  // core-seconds
        double peakMemory = 0;  // bytes
        double memoryChange = 0;
        double energyJ = 0;
        double diskWrite = 0;
        double network = 0;     // bytes in plus out
        double presentFraction = 0;
        bool operator==(const AppLine&) const = default;
        const std::string& id() const { return key; }
    };

    struct ProcessLine {
        int32_t pid = 0; // the identity
        std::string name;
        std::string app;
        double cpuSeconds = 0;
        double peakMemory = 0;
        bool operator==(const ProcessLine&) const = default;
        int32_t id() const { return pid; }
    };

    static constexpr size_t kMaxApps = 25;
    static constexpr size_t kMaxProcesses = 15;

    std::string name;
    Date start = 0;
    Date end = 0;
    int64_t samples = 0;
    Stat cpu;
    Stat memoryUsed;
    std::string memoryPressurePeak = "Normal";
    double swapPeak = 0;
    std::optional<Stat> gpu;
    std::optional<Stat> cpuTemperature;
    std::optional<Stat> systemPower;
    double diskRead = 0;
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
    std::optional<int64_t> batteryStart;
    std::optional<int64_t> batteryEnd;
    std::vector<AppLine> apps;
    std::vector<ProcessLine> processes;
    std::vector<std::string> launchedApps;
    std::vector<std::string> quitApps;

    bool operator==(const SessionSummary&) const = default;

    double duration() const { return end - start; }

    // The same summary with every non-finite figure made 0 and a statistic holding one dropped.
    SessionSummary finite() const;
    // Compact JSON; dates to the whole second in UTC. Always decodes again with fromJSON.
    std::string toJSON() const;
    // Absent when the text is not a complete summary: a required key missing or null, or any value of
    // the wrong type (a fraction or an out-of-range number where an integer belongs included).
    static std::optional<SessionSummary> fromJSON(std::string_view text);
};

} // namespace quillmere
