/*
 * Turns the battery's snapshot, its live series and the daily usage into a View of labelled texts.
 * Without a battery, present() returns early with the empty state alone; otherwise it fills
 * charge, power, drain note, health and applications in turn. Missing readings become a text here
 * instead of a zero, so the widgets need not tell the two apart.
 */
#include "Features/Battery/BatteryPresenter.h"

#include <cmath>

#include <fmt/format.h>

#include "DesignSystem/StatusStyle.h"
#include "Utilities/Formatters.h"

namespace quillmere::BatteryPresenter {

namespace {

using MetricParts::Stat;
using State = BatterySnapshot::State;

// `format` receives the unwrapped value and runs only when there is one. Presence is tested, not
// size, so a cycle count of 0 reads "0".
std::string orUnavailable(const auto& value, auto format) {
    return value ? format(*value) : std::string(StatusStyle::kUnavailable);
}

std::string chargeCaption(const BatterySnapshot& b) {
    std::string caption(toString(b.state));
    // Without an estimate the caption is the state alone. Only the charging state counts towards
    // full; the others read "remaining".
    if (b.minutesRemaining)
        caption += " \u00B7 " + Formatters::minutes(b.minutesRemaining) + (b.state == State::charging ? " to full" : " remaining");
    return caption;
}

std::string adapter(const BatterySnapshot& b) {
    // A known wattage wins over the connection state: 65 reads "65 W" without onAC being looked
    // at.
    if (b.adapterWatts) return fmt::format("{} W", *b.adapterWatts);
    return b.onAC ? "Connected" : "Not connected";
}

} // namespace

MetricParts::Absence noBattery() {
    return {"No battery", "battery.0percent", "This computer is running on AC power without an internal battery."};
}

MetricParts::Chart chart() {
    return {.lines = {{"Battery", "battery", Hues::battery}}, .yMax = 100, .height = 110, .area = true,
            .label = MetricParts::wholePercent};
}

View present(const SystemSnapshot& s, const std::vector<TimedValue>& batteryPoints, const DailyUsage& daily) {
    const BatterySnapshot& b = s.battery;
    View view;
    if (!b.isPresent) {
        view.empty = noBattery();
        return view;
    }

    // The warning hue needs both a low charge and no mains power: 20% on battery gets it, 21% on
    // battery or 20% on AC does not.
    view.charge = {.value = fmt::format("{}%", b.percent), .caption = chargeCaption(b),
                   .hue = b.percent <= 20 && !b.onAC ? std::optional(Hues::high) : std::nullopt};
    // Battery power is shown without its sign, so -12.5 and 12.5 read alike. A missing reading is
    // passed on as missing, since taking its absolute value would need a number.
    view.power = {{"Power adapter", adapter(b), {}},
                  {"System power", Formatters::power(b.systemPowerW), {}},
                  {"Battery power", Formatters::power(b.batteryPowerW ? std::optional(std::fabs(*b.batteryPowerW)) : std::nullopt), {}},
                  // Linux has no energy counter per process, so today's total is unknown, never a guessed 0.0 Wh.
                  {"Today's energy", std::string(StatusStyle::kUnavailable), {}}};

    // The emptiness check also guards back() below, which takes the newest point because the
    // series runs oldest first. A typical drain of 7.46 reads "7.5% per hour".
    if (b.state == State::discharging && !batteryPoints.empty() && daily.typicalDrainPerHour) {
        view.drainNote = fmt::format("Typical drain over the past week: {:.1f}% per hour (now at {}%).", *daily.typicalDrainPerHour,
                                     MetricParts::whole(batteryPoints.back().value));
    }

    view.health = {
        {"Maximum capacity", orUnavailable(b.healthPercent, [](int64_t v) { return fmt::format("{}%", v); }), {}},
        {"Condition", orUnavailable(b.healthCondition, [](const std::string& v) { return v; }), {}},
        {"Cycle count", orUnavailable(b.cycleCount, [](int64_t v) { return fmt::format("{}", v); }), {}},
        {"Design capacity", orUnavailable(b.designCapacitymAh, [](int64_t v) { return fmt::format("{} mAh", v); }), {}},
        {"Full-charge capacity", orUnavailable(b.fullChargeCapacitymAh, [](int64_t v) { return fmt::format("{} mAh", v); }), {}},
        {"Temperature", Formatters::temperature(b.temperatureC), {}},
        {"Voltage", orUnavailable(b.voltage, [](double v) { return fmt::format("{:.2f} V", v); }), {}},
        {"Current", orUnavailable(b.amperage, [](double v) { return fmt::format("{:.2f} A", v); }), {}},
    };

    // The loop reads powerW unchecked and divides by the scale, so it relies on the ranking to
    // hold only applications with a reading and on a scale other than zero. At a scale of 10 W, an
    // application drawing 2.5 W gets a fraction of 0.25.
    const auto ranking = MetricParts::top(
        s.applications, [](const ApplicationSnapshot& a) { return a.powerW; }, kEnergyRows, 0.01, 0.005);
    for (const auto* a : ranking.apps)
        view.apps.push_back({.key = a->key, .name = a->name, .value = Formatters::power(a->powerW),
                             .fraction = *a->powerW / ranking.scale, .hue = Hues::power});
    return view;
}

} // namespace quillmere::BatteryPresenter
