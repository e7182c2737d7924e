#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Settings/SettingsPresenter.h"
#include "Settings/DisplayOptions.h"

// The Menu Bar tab: how the tray shows itself, which temperature it reads, and which figures it
// shows in which order.
namespace quillmere::MenuBarPresenter {

using SettingsPresenter::Row;

inline constexpr std::string_view kLayout = "Layout";
inline constexpr std::string_view kItems = "Items";
inline constexpr std::string_view kItemsFooter = "Choose what appears in the menu bar and reorder with the arrows.";
inline constexpr int kPickerWidth = 180;
inline constexpr int kSwitchWidth = 170; // an item's switch and title

Row layoutRow();
Row temperatureSourceRow();

std::string_view label(MenuBarLayout layout);
std::string_view label(TemperatureSource source);
// The item's title: "CPU", "Memory"…
std::string_view title(MenuMetric metric);
// "Move CPU up", "Move CPU down": what a screen reader says for the arrows.
std::string moveName(MenuMetric metric, int offset);

// The list with the metric's item swapped with its neighbour `offset` places away (−1 up, +1
// down); absent when the metric is not listed or the neighbour would lie beyond either end, so
// nothing is stored.
std::optional<std::vector<MenuBarItemConfig>> move(const std::vector<MenuBarItemConfig>& items, MenuMetric metric,
                                                   int offset);

} // namespace quillmere::MenuBarPresenter
