#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Models/ThermalSnapshot.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

struct TripPoint {
    std::string type; // "critical", "hot", "passive", "active"
    double celsius = 0;

    bool operator==(const TripPoint&) const = default;
};

// One /sys/class/thermal/thermal_zoneK.
struct ThermalZone {
    long index = 0;
    std::string type; // "x86_pkg_temp", "acpitz", "cpu-thermal"…
    std::string folder;

    bool operator==(const ThermalZone&) const = default;

    std::string key() const { return "thermal_zone" + std::to_string(index); }
    std::string temperatureInput() const { return folder + "/temp"; }
};

namespace ThermalZones {

// Zones by K; those without a readable type are left out.
std::vector<ThermalZone> list(const FsRoot& root = {});

// A zone's trip points; temperatures of 0 or below mean "not set" and are left out.
std::vector<TripPoint> trips(const ThermalZone& zone);

// The level a temperature reaches against trip points: critical, hot → serious, passive → fair.
ThermalLevel levelFor(double celsius, const std::vector<TripPoint>& trips);

// The worst level over every zone whose temperature reads; absent when no zone reads, as on
// most virtual machines: nothing there measures the pressure.
std::optional<ThermalLevel> level(const FsRoot& root = {});

} // namespace ThermalZones
} // namespace quillmere
