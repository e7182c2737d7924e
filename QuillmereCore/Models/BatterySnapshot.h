/*
 * Holds one battery reading and declares the conversion between its states and their labels. The
 * defaults describe a machine without a battery, and optional fields keep a missing reading apart
 * from 0.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

struct BatterySnapshot {
    // Raw values are the display labels.
    enum class State { charging, discharging, charged, acNotCharging };

    bool isPresent = false;
    // Means something only while isPresent is true; TelemetryContext::make leaves it out
    // otherwise.
    int64_t percent = 0;
    State state = State::acNotCharging;
    bool onAC = true;
    std::optional<int64_t> minutesRemaining;
    std::optional<int64_t> cycleCount;
    std::optional<int64_t> healthPercent;
    std::optional<std::string> healthCondition;
    std::optional<int64_t> designCapacitymAh;
    std::optional<int64_t> fullChargeCapacitymAh;
    std::optional<double> temperatureC;
    std::optional<double> voltage;
    std::optional<double> amperage;
    std::optional<double> batteryPowerW;
    std::optional<double> systemPowerW;
    std::optional<int64_t> adapterWatts;

    bool operator==(const BatterySnapshot&) const = default;

    // Relies on the member defaults, so changing one changes what "no battery" looks like.
    static BatterySnapshot absent() { return {}; }
};

std::string_view toString(BatterySnapshot::State state);
std::optional<BatterySnapshot::State> batteryStateFromString(std::string_view text);

} // namespace quillmere
