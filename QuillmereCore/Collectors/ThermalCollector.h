#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/ThermalSnapshot.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// Temperatures and fans from hwmon, plus thermal zones that have no hwmon twin. Which sensors
// exist is decided once, at the first reading: a sensor must read strictly between 15 and
// 130 °C then to be read ever after.
class ThermalCollector {
public:
    explicit ThermalCollector(FsRoot root = {});
    ThermalCollector(const ThermalCollector&) = delete;
    ThermalCollector& operator=(const ThermalCollector&) = delete;

    ThermalSnapshot read(std::optional<ThermalLevel> thermalState);

    // The kernel's own view of thermal pressure, from the zones' trip points; absent without a
    // zone that reads.
    std::optional<ThermalLevel> currentThermalState() const;

    // Whether the kernel exposes any sensor class to read from.
    bool isSMCAvailable() const;

    // Sensor group for a hwmon driver name or a thermal zone type ("-" read as "_").
    static SensorReading::Group group(std::string_view driverName);

private:
    struct Sensor {
        std::string key;
        SensorReading::Group group;
        std::string input;
        std::string device; // hwmon folder, checked for runtime suspend; empty for zones
    };
    struct Fan {
        std::string input, min, max;
        std::string device;
    };

    void discover();

    FsRoot root_;
    bool discovered_ = false;
    std::vector<Sensor> sensors_;
    std::vector<Fan> fans_;
};

} // namespace quillmere
