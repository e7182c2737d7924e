#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Shared/MetricParts.h"
#include "Intelligence/HealthCategory.h"
#include "Models/SystemSnapshot.h"

// The thermal page without widgets: the thermal level with the CPU and GPU temperatures, each
// fan within its range, and the sensors summed up by group.
namespace quillmere::ThermalPresenter {

inline constexpr MetricParts::CardHead kStateCard{"Thermal state", "thermometer.medium", true};
inline constexpr MetricParts::CardHead kFansCard{"Fans", "fan", false};
inline constexpr MetricParts::CardHead kSensorsCard{"Sensors", "sensor", false};

struct Badge {
    std::string label;
    HealthCategory::Status status = HealthCategory::Status::good;
    bool operator==(const Badge&) const = default;
};

struct Fan {
    int64_t id = 0; // the identity
    std::string label; // "Fan 1" for the fan numbered 0
    std::string speed; // "1200 rpm"
    std::optional<double> fraction; // of the fan's range; no bar without a sane range
    Hue hue = Hues::accent;
    bool operator==(const Fan&) const = default;
};

struct SensorGroup {
    std::string label; // the identity
    std::string key;   // "CPU (3 sensors)"
    std::string value; // "avg 50 °C · max 60 °C"
    bool operator==(const SensorGroup&) const = default;
};

struct View {
    std::optional<MetricParts::Absence> absent; // nothing measures heat here: this alone is shown
    std::optional<Badge> badge;                 // none where no thermal zone gives a state
    MetricParts::Figure cpu;
    // None on a machine without a graphics card: the GPU page says that once, no "Unavailable" here.
    std::optional<MetricParts::Figure> gpu;
    std::vector<MetricParts::Stat> stats; // hottest sensor, system power
    std::optional<std::string> fanSentence; // only without fan readings
    std::vector<Fan> fans;
    std::optional<std::string> sensorsNote; // only without sensors
    std::vector<SensorGroup> sensors; // in label order
    bool operator==(const View&) const = default;
};

// `hasGPU`: the machine has a graphics card (GPUSnapshot::isAbsent tells it has none).
View present(const ThermalSnapshot& thermal, bool hasGPU = true);

MetricParts::Absence noSensors();
Badge badge(ThermalLevel level);
// Accent below 60 % of the range, elevated below 85 %, high from there.
Hue fanHue(double fraction);
// The CPU and GPU temperatures over the last minutes, labelled in the chosen unit.
MetricParts::Chart chart();

} // namespace quillmere::ThermalPresenter
