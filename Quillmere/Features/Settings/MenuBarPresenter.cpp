/*
 * Holds the Menu Bar tab's texts and the rule for reordering its items. The label overloads share
 * a name so that the tab's picker template can title either kind of option. Nothing here stores a
 * change: move returns a new list for the caller to keep.
 */
#include "Features/Settings/MenuBarPresenter.h"

#include <algorithm>
#include <utility>

namespace quillmere::MenuBarPresenter {

Row layoutRow() { return {.symbol = "menubar.rectangle", .hue = Hue::blue, .title = "Menu bar layout", .detail = std::nullopt}; }

Row temperatureSourceRow() {
    return {.symbol = "thermometer.sun.fill", .hue = Hue::red, .title = "Temperature source", .detail = std::nullopt};
}

std::string_view label(MenuBarLayout layout) {
    switch (layout) {
    case MenuBarLayout::iconOnly: return "Icon only";
    case MenuBarLayout::combined: return "One item, several values";
    case MenuBarLayout::separate: return "One item per metric";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new layout has no label.
    return {};
}

std::string_view label(TemperatureSource source) {
    switch (source) {
    case TemperatureSource::cpu: return "CPU";
    case TemperatureSource::gpu: return "GPU";
    case TemperatureSource::hottest: return "Hottest sensor";
    }
    return {};
}

std::string_view title(MenuMetric metric) {
    switch (metric) {
    case MenuMetric::cpu: return "CPU";
    case MenuMetric::memory: return "Memory";
    case MenuMetric::gpu: return "GPU";
    case MenuMetric::network: return "Network";
    case MenuMetric::disk: return "Disk";
    case MenuMetric::temperature: return "Temperature";
    case MenuMetric::battery: return "Battery";
    case MenuMetric::power: return "Power";
    }
    return {};
}

std::string moveName(MenuMetric metric, int offset) {
    return "Move " + std::string(title(metric)) + (offset < 0 ? " up" : " down");
}

// Takes the first entry of the metric. In CPU, Memory, GPU, moving Memory by -1 swaps places 1 and
// 0 and gives Memory, CPU, GPU; moving CPU by -1 aims at place -1 and returns nothing.
std::optional<std::vector<MenuBarItemConfig>> move(const std::vector<MenuBarItemConfig>& items, MenuMetric metric,
                                                   int offset) {
    const auto found = std::find_if(items.begin(), items.end(), [metric](const auto& item) { return item.metric == metric; });
    if (found == items.end()) return std::nullopt;
    const auto i = static_cast<long>(found - items.begin());
    // Signed on purpose: an unsigned index would wrap below zero and defeat the test for the upper
    // end.
    const long j = i + offset;
    if (j < 0 || j >= static_cast<long>(items.size())) return std::nullopt;
    auto moved = items;
    // Swaps whole entries, so the switch state and other options travel with the metric.
    std::swap(moved[static_cast<size_t>(i)], moved[static_cast<size_t>(j)]);
    return moved;
}

} // namespace quillmere::MenuBarPresenter
