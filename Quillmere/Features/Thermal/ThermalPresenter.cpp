/*
 * Turns a thermal snapshot into the finished text, hues and fractions of the thermal page, without
 * touching a widget. An absent snapshot yields only the absence notice; otherwise the badge,
 * figures and stats come first, then the fans, then the sensors folded into one row per group.
 * Nothing is kept between calls, though the chart's label step follows the shared unit setting.
 */
#include "Features/Thermal/ThermalPresenter.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "Utilities/Formatters.h"

namespace quillmere::ThermalPresenter {

namespace {

using Status = HealthCategory::Status;

std::string temperatureLabel(double celsius) { return Formatters::temperature(celsius); }
// Labels are whole degrees: one °C, or five (nine °F), for 1 °C is 1.8 °F.
double temperatureUnit() { return Formatters::temperatureUnit.load() == TemperatureUnit::fahrenheit ? 5 : 1; }

} // namespace

Badge badge(ThermalLevel level) {
    switch (level) {
    case ThermalLevel::fair: return {"Fair", Status::elevated};
    case ThermalLevel::serious: return {"Serious", Status::high};
    case ThermalLevel::critical: return {"Critical", Status::high};
    // Nominal leaves the switch for the shared return below, so a value outside the enumerators
    // also ends up as a good badge instead of running off the end.
    case ThermalLevel::nominal: break;
    }
    return {"Nominal", Status::good};
}

Hue fanHue(double fraction) {
    if (fraction < 0.6) return Hues::accent;
    if (fraction < 0.85) return Hues::elevated;
    return Hues::high;
}

MetricParts::Absence noSensors() {
    return {"No temperature sensors", "thermometer.medium",
            "No temperature sensors were found on this computer, so there are no temperatures or fan speeds to show."};
}

MetricParts::Chart chart() {
    // The unit is passed as a function, so it is looked up when the chart calls it, not when this
    // description is built.
    return {.lines = {{"CPU", "cpuTemp", Hues::thermal}, {"GPU", "gpuTemp", Hues::gpu}}, .yMax = std::nullopt, .height = 120,
            .area = true, .label = temperatureLabel, .labelUnit = temperatureUnit};
}

View present(const ThermalSnapshot& t, bool hasGPU) {
    View view;
    if (t.isAbsent()) {
        view.absent = noSensors();
        return view;
    }
    if (t.state) view.badge = badge(*t.state);
    view.cpu = {.value = Formatters::temperature(t.cpuTemperature), .caption = "CPU average", .hue = Hues::thermal};
    if (hasGPU)
        view.gpu = MetricParts::Figure{.value = Formatters::temperature(t.gpuTemperature), .caption = "GPU", .hue = Hues::gpu};
    view.stats = {{"Hottest sensor", Formatters::temperature(t.hottest), {}},
                  {"System power", Formatters::power(t.systemPowerW), {}}};

    // Nothing here tells a fanless machine from one whose fans Linux does not expose.
    if (t.fans.empty()) view.fanSentence = t.hasFans ? "Fans are idle." : "No fan speeds are reported on this computer.";
    for (const auto& f : t.fans) {
        Fan fan{.id = f.id, .label = fmt::format("Fan {}", f.id + 1), .speed = fmt::format("{} rpm", MetricParts::whole(f.rpm)),
                .fraction = f.fraction()};
        // A fan without a fraction keeps the default accent hue, since there is no position in a
        // range to judge.
        if (fan.fraction) fan.hue = fanHue(*fan.fraction);
        view.fans.push_back(std::move(fan));
    }

    // Labels sort as plain strings, so "CPU" comes before "CPU (E-cores)".
    struct Sum {
        size_t count = 0;
        double total = 0;
        double max = 0;
    };
    std::map<std::string, Sum, std::less<>> groups;
    for (const auto& s : t.sensors) {
        Sum& g = groups[std::string(toString(s.group))];
        // The first reading seeds the maximum. Readings of -8 and -5 give -5, where starting from
        // the zero in Sum would report 0.
        g.max = g.count ? std::max(g.max, s.celsius) : s.celsius;
        g.total += s.celsius;
        ++g.count;
    }
    if (groups.empty()) view.sensorsNote = "Temperature sensors aren't readable on this computer.";
    // A group exists only once a sensor was added to it, so the count is at least 1 and the
    // division is sound. CPU sensors at 40 and 60 give the key "CPU (2 sensors)", an average of 50
    // and a maximum of 60.
    for (const auto& [label, g] : groups)
        view.sensors.push_back({.label = label, .key = fmt::format("{} ({} sensors)", label, g.count),
                                .value = "avg " + Formatters::temperature(g.total / static_cast<double>(g.count)) +
                                         " \u00B7 max " + Formatters::temperature(g.max)});
    return view;
}

} // namespace quillmere::ThermalPresenter
