/*
 * Works out, as plain text, what each tray item says. The settings' list first goes through
 * enabled; signature, itemKeys and item expect that filtered list and do not look at the enabled
 * flag again. itemKeys decides which items exist, then item builds the content for one key by
 * calling columns for each metric it shows. The resulting Item is compared by value in the
 * controller, which draws a new image only when it differs. No state is kept here between calls.
 */
#include "MenuBar/TrayFigures.h"

#include <algorithm>

#include "Utilities/Formatters.h"

namespace quillmere::TrayFigures {

namespace {

// The renderer takes the wider of the value and this text, so a shorter rate leaves the column as
// it is. A rate wider than this still widens its column.
constexpr std::string_view kRateSample = "888.8 MB/s";

std::optional<double> temperature(const ThermalSnapshot& thermal, TemperatureSource source) {
    switch (source) {
    case TemperatureSource::cpu: return thermal.cpuTemperature;
    case TemperatureSource::gpu: return thermal.gpuTemperature;
    case TemperatureSource::hottest: return thermal.hottest;
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets compilers
    // warn when an enumerator is added without a case.
    return std::nullopt;
}

bool isEnabled(MenuMetric metric, const std::vector<MenuBarItemConfig>& enabled) {
    return std::any_of(enabled.begin(), enabled.end(), [&](const auto& e) { return e.metric == metric; });
}

} // namespace

std::string_view caption(MenuMetric metric) {
    switch (metric) {
    case MenuMetric::cpu: return "CPU";
    case MenuMetric::memory: return "MEM";
    case MenuMetric::gpu: return "GPU";
    case MenuMetric::network: return "NET";
    case MenuMetric::disk: return "DSK";
    case MenuMetric::temperature: return "TMP";
    case MenuMetric::battery: return "BAT";
    case MenuMetric::power: return "PWR";
    }
    return "";
}

std::vector<MenuBarItemConfig> enabled(const std::vector<MenuBarItemConfig>& items) {
    std::vector<MenuBarItemConfig> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out), [](const auto& i) { return i.enabled; });
    return out;
}

// Gives the layout, a bar, then the metrics with commas between them, as in "layout|first,second";
// with nothing enabled the text ends at the bar. Order counts, so swapping two metrics changes the
// text and makes the controller rebuild its items.
std::string signature(MenuBarLayout layout, const std::vector<MenuBarItemConfig>& enabled) {
    std::string text = std::string(toString(layout)) + "|";
    for (size_t i = 0; i < enabled.size(); ++i) text += (i ? "," : "") + std::string(toString(enabled[i].metric));
    return text;
}

std::vector<std::optional<MenuMetric>> itemKeys(MenuBarLayout layout, const std::vector<MenuBarItemConfig>& enabled) {
    // The absent key stands for a single item. The separate layout falls back to it when nothing
    // is enabled, so the list is never empty and the tray keeps an icon to click.
    if (layout != MenuBarLayout::separate || enabled.empty()) return {std::nullopt};
    std::vector<std::optional<MenuMetric>> keys;
    // With cpu, memory and gpu enabled the keys come out as gpu, memory, cpu.
    for (auto it = enabled.rbegin(); it != enabled.rend(); ++it) keys.emplace_back(it->metric);
    return keys;
}

std::vector<Column> columns(MenuMetric metric, const SystemSnapshot& s, bool hasFirstSample,
                            TemperatureSource temperatureSource) {
    // Network and disk have one column here and two after the first sample. The signature does not
    // depend on samples, so the item stays and only its image is drawn again.
    if (!hasFirstSample) return {{std::string(caption(metric)), "…", ""}};
    const std::string sample(kRateSample);
    switch (metric) {
    // A reading that failed this tick is "n/a" like an absent GPU figure, never 0%.
    case MenuMetric::cpu: return {{"CPU", s.cpu ? Formatters::percent(s.cpu->usage, 0) : "n/a", ""}};
    case MenuMetric::memory:
        return {{"MEM", s.memory ? Formatters::percent(s.memory->usedFraction(), 0) : "n/a", ""}};
    case MenuMetric::gpu:
        return {{"GPU", s.gpu.utilization ? Formatters::percent(*s.gpu.utilization, 0) : "n/a", ""}};
    case MenuMetric::network:
        return {{"↓ DOWN", Formatters::rate(s.network.inRate), sample},
                {"↑ UP", Formatters::rate(s.network.outRate), sample}};
    case MenuMetric::disk: // always bytes: the rate unit is for network traffic
        return {{"READ", Formatters::rate(s.disk.readBytesPerSec, RateUnit::bytes), sample},
                {"WRITE", Formatters::rate(s.disk.writeBytesPerSec, RateUnit::bytes), sample}};
    case MenuMetric::temperature: {
        const auto reading = temperature(s.thermal, temperatureSource);
        return {{"TMP", reading ? Formatters::temperature(*reading) : "n/a", ""}};
    }
    case MenuMetric::battery:
        return {{"BAT", s.battery.isPresent ? std::to_string(s.battery.percent) + "%" : "AC", ""}};
    case MenuMetric::power:
        // The battery's reading goes first; the thermal one stands in only when that is missing.
        return {{"PWR", Formatters::power(s.battery.systemPowerW ? s.battery.systemPowerW : s.thermal.systemPowerW), ""}};
    }
    return {};
}

Item item(MenuBarLayout layout, std::optional<MenuMetric> key, const std::vector<MenuBarItemConfig>& enabled,
          const SystemSnapshot& snapshot, bool hasFirstSample, TemperatureSource temperatureSource) {
    Item out{.key = key};
    switch (layout) {
    case MenuBarLayout::iconOnly: out.symbol = true; break;
    case MenuBarLayout::combined:
        out.symbol = enabled.empty();
        // Columns join in the user's order, and one metric may add two: cpu followed by network
        // gives CPU, ↓ DOWN, ↑ UP.
        for (const auto& e : enabled) {
            auto more = columns(e.metric, snapshot, hasFirstSample, temperatureSource);
            out.columns.insert(out.columns.end(), more.begin(), more.end());
        }
        break;
    case MenuBarLayout::separate:
        // The key is absent when nothing is enabled. Testing it first keeps the dereferences here
        // and on the next line valid.
        out.symbol = !key || !isEnabled(*key, enabled);
        if (!out.symbol) out.columns = columns(*key, snapshot, hasFirstSample, temperatureSource);
        break;
    }
    if (out.symbol) out.columns.clear();
    return out;
}

// The controller also uses this text to find an icon's window again after Qt has made a new one,
// by comparing tooltips.
std::string toolTip(const Item& item) {
    if (item.symbol) return std::string(kAccessibleName);
    std::string text;
    for (const auto& c : item.columns) text += (text.empty() ? "" : "\n") + c.caption + " " + c.value;
    return text;
}

} // namespace quillmere::TrayFigures
