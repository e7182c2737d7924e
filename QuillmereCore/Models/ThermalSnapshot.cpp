/*
 * Converts thermal levels and sensor groups to and from their raw or text forms, and places a
 * fan's speed between its bounds.
 */
#include "Models/ThermalSnapshot.h"

#include <algorithm>

namespace quillmere {

std::optional<ThermalLevel> thermalLevelFromRaw(int64_t raw) {
    // Checked before the cast: a 4 would become a level without a name, which label would call
    // "Nominal".
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<ThermalLevel>(raw);
}

std::string_view label(ThermalLevel level) {
    switch (level) {
    case ThermalLevel::nominal: return "Nominal";
    case ThermalLevel::fair: return "Fair";
    case ThermalLevel::serious: return "Serious";
    case ThermalLevel::critical: return "Critical";
    }
    return "Nominal";
}

std::optional<double> FanReading::fraction() const {
    // Keeps the divisor below positive; a NaN bound fails the comparison too.
    if (!minRPM || !maxRPM || !(*minRPM < *maxRPM)) return std::nullopt;
    // With bounds 2000 and 6000, 3000 rpm gives 1000 / 4000 = 0.25.
    return std::clamp((rpm - *minRPM) / (*maxRPM - *minRPM), 0.0, 1.0);
}

std::string_view toString(SensorReading::Group group) {
    using G = SensorReading::Group;
    switch (group) {
    case G::cpuPerformance: return "CPU (P-cores)";
    case G::cpuEfficiency: return "CPU (E-cores)";
    case G::cpu: return "CPU";
    case G::gpu: return "GPU";
    case G::memory: return "Memory";
    case G::battery: return "Battery";
    case G::ssd: return "SSD";
    case G::other: return "Other";
    }
    return "Other";
}

std::optional<SensorReading::Group> sensorGroupFromString(std::string_view text) {
    using G = SensorReading::Group;
    // A new group must be listed here too, or its label is not found.
    for (auto group : {G::cpuPerformance, G::cpuEfficiency, G::cpu, G::gpu, G::memory, G::battery, G::ssd, G::other})
        if (toString(group) == text) return group;
    return std::nullopt;
}

} // namespace quillmere
