#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/SystemSnapshot.h"
#include "Settings/DisplayOptions.h"

namespace quillmere::TrayFigures {

// One figure of a tray item: a small caption above the value. `sample` is text whose width the
// column always reserves, so rates that change every tick do not make the icon jump.
struct Column {
    std::string caption;
    std::string value;
    std::string sample;

    bool operator==(const Column&) const = default;
};

// What one tray item shows: the gauge symbol, or its columns side by side.
struct Item {
    std::optional<MenuMetric> key; // absent: the single item of a layout
    bool symbol = false;
    std::vector<Column> columns;

    bool operator==(const Item&) const = default;
};

inline constexpr std::string_view kSymbol = "gauge.with.dots.needle.50percent";
inline constexpr std::string_view kAccessibleName = "Quillmere";

std::string_view caption(MenuMetric metric);

// The entries that are switched on, in the user's order.
std::vector<MenuBarItemConfig> enabled(const std::vector<MenuBarItemConfig>& items);

// The items are rebuilt only when this changes: the layout and the enabled metrics in order.
std::string signature(MenuBarLayout layout, const std::vector<MenuBarItemConfig>& enabled);

// The items of a layout in the order they are created. Trays put a newer icon to the left of the
// older ones, so the separate layout creates its items from the last metric to the first.
std::vector<std::optional<MenuMetric>> itemKeys(MenuBarLayout layout, const std::vector<MenuBarItemConfig>& enabled);

// The figures of one metric; before the first sample only its caption over "…".
std::vector<Column> columns(MenuMetric metric, const SystemSnapshot& snapshot, bool hasFirstSample,
                            TemperatureSource temperatureSource);

// What the item under `key` shows.
Item item(MenuBarLayout layout, std::optional<MenuMetric> key, const std::vector<MenuBarItemConfig>& enabled,
          const SystemSnapshot& snapshot, bool hasFirstSample, TemperatureSource temperatureSource);

// Every column in full, one per line ("CPU 12%"), for the tooltip: trays may shrink the image.
std::string toolTip(const Item& item);

} // namespace quillmere::TrayFigures
