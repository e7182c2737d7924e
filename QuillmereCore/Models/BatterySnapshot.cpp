/*
 * Converts battery states to their labels and back, with toString as the single source of the
 * texts.
 */
#include "Models/BatterySnapshot.h"

namespace quillmere {

std::string_view toString(BatterySnapshot::State state) {
    switch (state) {
    case BatterySnapshot::State::charging: return "Charging";
    case BatterySnapshot::State::discharging: return "On Battery";
    case BatterySnapshot::State::charged: return "Charged";
    case BatterySnapshot::State::acNotCharging: return "Not Charging";
    }
    // Reached only by a value outside the enum.
    return "Not Charging";
}

std::optional<BatterySnapshot::State> batteryStateFromString(std::string_view text) {
    using S = BatterySnapshot::State;
    // The match is exact, including case. A new state has to be added to this list, or its label
    // will not read back.
    for (auto state : {S::charging, S::discharging, S::charged, S::acNotCharging})
        if (toString(state) == text) return state;
    return std::nullopt;
}

} // namespace quillmere
