/*
 * Reduces the power-supply entries to one battery snapshot. read settles its fields in order of
 * dependence: charge, status and adapters decide the state, the state decides whether time left
 * and system power are given, and voltage must be known before current and power. readHealth makes
 * a separate reading that the caller hands back to read, which fills in what that reading lacks
 * from the capacities. Apart from the charge, which falls back to 0, a missing measurement leaves
 * its field as the absent snapshot has it.
 */
#include "Collectors/BatteryCollector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Linux/PowerSupply.h"

namespace quillmere::BatteryCollector {

namespace {

using State = BatterySnapshot::State;

constexpr int64_t kMaxMinutes = 2879; // 48 hours and more never show

std::optional<PowerSupply> systemBattery(const std::vector<PowerSupply>& supplies) {
    // With several batteries the last one stands, as each reading overwrites the one before.
    std::optional<PowerSupply> found;
    for (const auto& supply : supplies)
        if (supply.isSystemBattery()) found = supply;
    return found;
}

// Zero and negative attributes count as no reading, which also makes each result usable as a
// divisor.
std::optional<double> positive(std::optional<int64_t> value) {
    if (!value || *value <= 0) return std::nullopt;
    return static_cast<double>(*value);
}

// µAh, or µWh over the minimum design voltage (µV), to whole mAh.
std::optional<int64_t> milliampHours(const PowerSupply& battery, const char* charge, const char* energy) {
    // A charge reading wins, as it needs no voltage: 5,000,000 µAh gives 5000.
    if (auto microAh = positive(battery.integer(charge))) return std::llround(*microAh / 1000.0);
    auto microWh = positive(battery.integer(energy));
    auto microV = positive(battery.integer("voltage_min_design"));
    // µWh over µV is Ah, hence the factor of 1000: 57,720,000 over 11,100,000 is 5.2 Ah, or 5200
    // mAh.
    if (microWh && microV) return std::llround(*microWh / *microV * 1000.0);
    return std::nullopt;
}

// Held to 0…100: a gauge that over-reports (or an energy reading above the full mark) must not
// show a charge above full.
int64_t percentOf(const PowerSupply& battery) {
    // The kernel's own percentage comes first, then the energy pair, then the charge pair;
    // 30,000,000 of 40,000,000 gives 75. With none of them the charge reads 0.
    double percent = 0;
    if (auto capacity = battery.integer("capacity")) {
        percent = static_cast<double>(*capacity);
    } else if (auto now = battery.integer("energy_now"), full = battery.integer("energy_full"); now && full && *full > 0) {
        percent = std::round(static_cast<double>(*now) / static_cast<double>(*full) * 100.0);
    } else if (auto cnow = battery.integer("charge_now"), cfull = battery.integer("charge_full"); cnow && cfull && *cfull > 0) {
        percent = std::round(static_cast<double>(*cnow) / static_cast<double>(*cfull) * 100.0);
    }
    return static_cast<int64_t>(std::clamp(percent, 0.0, 100.0));
}

// Minutes to full while charging, to empty otherwise: the kernel's own estimate when it has
// one, else the charge left (or missing) over the present rate.
std::optional<int64_t> rawMinutes(const PowerSupply& battery, bool charging) {
    // A kernel estimate that is present settles the answer even at 0: read then drops it, and the
    // calculation below is not tried.
    if (auto seconds = battery.integer(charging ? "time_to_full_now" : "time_to_empty_now"))
        return std::llround(static_cast<double>(*seconds) / 60.0);
    // Works for energy over power and for charge over current alike, as both quotients are hours.
    // With 30,000,000 left at a rate of 15,000,000 it gives 120 minutes; charging towards
    // 50,000,000, the missing 20,000,000 take 80.
    auto estimate = [&](const char* nowName, const char* fullName, const char* rateName) -> std::optional<int64_t> {
        auto now = battery.integer(nowName);
        auto rate = battery.integer(rateName);
        if (!now || !rate || *rate == 0) return std::nullopt;
        double left = static_cast<double>(*now);
        if (charging) {
            auto full = battery.integer(fullName);
            if (!full) return std::nullopt;
            // In double: readings at the ends of the 64-bit range must not overflow.
            left = static_cast<double>(*full) - static_cast<double>(*now);
        }
        // The rate's sign varies between drivers, so only its size counts. The result is still
        // negative when a charging battery reads above its full mark; read discards that.
        return std::llround(left / std::fabs(static_cast<double>(*rate)) * 60.0);
    };
    // The charge figures are used only when an energy figure is missing or the power reads 0.
    if (auto minutes = estimate("energy_now", "energy_full", "power_now")) return minutes;
    return estimate("charge_now", "charge_full", "current_now");
}

std::optional<int64_t> adapterWatts(const std::vector<PowerSupply>& supplies) {
    for (const auto& supply : supplies) {
        // An absent "online" compares unequal to 1, so such a supply is skipped as well.
        if (!supply.type.starts_with("USB") || supply.integer("online") != 1) continue;
        auto usbType = supply.text("usb_type").value_or("");
        // The active mode is the one in brackets: "C [PD] PD_PPS".
        bool pd = supply.type == "USB_PD" || usbType.find("[PD]") != std::string::npos ||
                  usbType.find("[PD_PPS]") != std::string::npos;
        if (!pd) continue;
        auto volts = positive(supply.integer("voltage_max"));
        auto amps = positive(supply.integer("current_max"));
        if (!volts || !amps) continue;
        // µV times µA is 1e-12 W: 20,000,000 by 3,250,000 gives 65. The product is formed in
        // double, so it cannot overflow an integer, and a result that rounds to 0 moves on to the
        // next supply.
        auto watts = std::llround(*volts * *amps / 1e12);
        if (watts >= 1) return watts;
    }
    return std::nullopt;
}

} // namespace

BatterySnapshot read(const std::optional<Health>& health, const FsRoot& root) {
    const auto supplies = PowerSupplies::list(root);
    const auto found = systemBattery(supplies);
    if (!found) return BatterySnapshot::absent();
    const PowerSupply& battery = *found;

    BatterySnapshot snapshot = BatterySnapshot::absent();
    snapshot.isPresent = true;
    snapshot.percent = percentOf(battery);

    const std::string status = battery.text("status").value_or("");
    const bool charging = status == "Charging";
    const bool charged = status == "Full";
    const bool hasAdapter = std::any_of(supplies.begin(), supplies.end(), [](const auto& s) { return s.isAdapter(); });
    // Once any adapter is listed, only the online flags count. With none listed, every status but
    // "Discharging" is taken as external power, a missing one included.
    snapshot.onAC = hasAdapter
        ? std::any_of(supplies.begin(), supplies.end(), [](const auto& s) { return s.isAdapter() && s.integer("online") == 1; })
        : status != "Discharging";
    // The charger is there but holds the charge (a threshold, a full battery).
    if (status == "Not charging") snapshot.onAC = true;

    // The order decides: a charging status wins even when no adapter reads online, and "Full" at
    // 97 percent on external power still counts as charged.
    if (charging) snapshot.state = State::charging;
    else if (!snapshot.onAC) snapshot.state = State::discharging;
    else if (snapshot.percent >= 100 || charged) snapshot.state = State::charged;
    else snapshot.state = State::acNotCharging;

    if (charging || !snapshot.onAC) {
        auto minutes = rawMinutes(battery, charging);
        // Drops 0, negative results and anything from 2880 minutes up, leaving the time unset.
        if (minutes && *minutes >= 1 && *minutes <= kMaxMinutes) snapshot.minutesRemaining = minutes;
    }

    // Zero counts as no count, which lets the health reading supply one further down.
    if (auto cycles = battery.integer("cycle_count"); cycles && *cycles > 0) snapshot.cycleCount = cycles;
    // Has to precede the current and power below, which use it; since it is set only when
    // positive, dividing by it is sound.
    if (auto microV = positive(battery.integer("voltage_now"))) snapshot.voltage = *microV / 1e6;
    // Drivers disagree on the current's sign; the status says which way it flows.
    const double sign = status == "Discharging" ? -1.0 : 1.0;
    if (auto microA = battery.integer("current_now")) {
        snapshot.amperage = sign * std::fabs(static_cast<double>(*microA)) / 1e6;
    } else if (auto microW = battery.integer("power_now"); microW && snapshot.voltage) {
        // Without a current reading, it is derived from the power: 15 W at 12 V while discharging
        // gives -1.25 A, and the battery power then comes out as -15 W.
        snapshot.amperage = sign * std::fabs(static_cast<double>(*microW)) / 1e6 / *snapshot.voltage;
    }
    if (snapshot.amperage && snapshot.voltage) snapshot.batteryPowerW = *snapshot.amperage * *snapshot.voltage;
    if (auto tenths = battery.integer("temp")) snapshot.temperatureC = static_cast<double>(*tenths) / 10.0;
    snapshot.designCapacitymAh = milliampHours(battery, "charge_full_design", "energy_full_design");
    snapshot.fullChargeCapacitymAh = milliampHours(battery, "charge_full", "energy_full");
    // Only on battery does the battery's output stand for what the whole machine draws. A
    // power_now of 0 is dropped without falling back to the derived figure.
    if (snapshot.state == State::discharging) {
        std::optional<double> watts;
        if (auto microW = battery.integer("power_now")) watts = std::fabs(static_cast<double>(*microW)) / 1e6;
        else if (snapshot.batteryPowerW) watts = std::fabs(*snapshot.batteryPowerW);
        if (watts && *watts > 0) snapshot.systemPowerW = watts;
    }
    snapshot.adapterWatts = adapterWatts(supplies);

    if (health) {
        snapshot.healthPercent = health->maxCapacityPercent;
        snapshot.healthCondition = health->condition;
        // The battery's own count from this reading takes precedence over the one in the health
        // reading.
        if (!snapshot.cycleCount) snapshot.cycleCount = health->cycles;
    }
    // Rounding can make a tiny design capacity 0 mAh, which must not become the divisor.
    if (!snapshot.healthPercent && snapshot.designCapacitymAh && *snapshot.designCapacitymAh >= 1 &&
        snapshot.fullChargeCapacitymAh) {
        // 4500 of 5000 gives 90; a new battery holding 5200 of 5000 would give 104 and is held to
        // 100.
        auto ratio = std::llround(static_cast<double>(*snapshot.fullChargeCapacitymAh) /
                                  static_cast<double>(*snapshot.designCapacitymAh) * 100.0);
        snapshot.healthPercent = std::min<int64_t>(ratio, 100);
    }
    return snapshot;
}

std::optional<Health> readHealth(const FsRoot& root) {
    // Picks the battery by the same rule as read, so that with several batteries both settle on
    // the last one listed.
    const auto battery = systemBattery(PowerSupplies::list(root));
    if (!battery) return std::nullopt;
    Health health;
    health.condition = battery->text("health");
    if (auto cycles = battery->integer("cycle_count"); cycles && *cycles > 0) health.cycles = cycles;
    return health;
}

} // namespace quillmere::BatteryCollector
