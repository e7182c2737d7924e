#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

enum class ThermalLevel : int { nominal = 0, fair = 1, serious = 2, critical = 3 };

std::optional<ThermalLevel> thermalLevelFromRaw(int64_t raw);
inline int rawValue(ThermalLevel level) { return static_cast<int>(level); }
std::string_view label(ThermalLevel level);
inline auto operator<=>(ThermalLevel a, ThermalLevel b) { return rawValue(a) <=> rawValue(b); }

struct FanReading {
    int64_t id = 0; // index from 0; the identity
    double rpm = 0;
    std::optional<double> minRPM;
    std::optional<double> maxRPM;

    bool operator==(const FanReading&) const = default;

    // Position of rpm between the bounds, clamped to 0...1; absent without sane bounds.
    std::optional<double> fraction() const;
};

struct SensorReading {
    // Raw values are the display labels.
    enum class Group { cpuPerformance, cpuEfficiency, cpu, gpu, memory, battery, ssd, other };

    std::string key; // the identity
    Group group = Group::other;
    double celsius = 0;

    bool operator==(const SensorReading&) const = default;

    const std::string& id() const { return key; }
};

std::string_view toString(SensorReading::Group group);
std::optional<SensorReading::Group> sensorGroupFromString(std::string_view text);

struct ThermalSnapshot {
    // The kernel's thermal pressure; absent where no thermal zone reads, so nothing measures it.
    std::optional<ThermalLevel> state;
    std::optional<double> cpuTemperature;
    std::optional<double> cpuHottest;
    std::optional<double> gpuTemperature;
    std::optional<double> hottest;
    std::vector<FanReading> fans;
    bool hasFans = false;
    std::optional<double> systemPowerW;
    std::vector<SensorReading> sensors;

    bool operator==(const ThermalSnapshot&) const = default;

    // Nothing on this machine measures heat: no thermal zone, sensor, fan or power reading (a
    // virtual machine, many laptops). Pages then say so once instead of a row of "Unavailable".
    bool isAbsent() const {
        return !state && !cpuTemperature && !gpuTemperature && !hottest && fans.empty() && !hasFans && !systemPowerW &&
               sensors.empty();
    }

    static ThermalSnapshot empty() { return {}; }
};

} // namespace quillmere
