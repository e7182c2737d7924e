#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillmere {

// The user's choices for the tray figures and the appearance. Raw values are the case names and
// are what the settings store keeps; the pages that show them bring their own labels.

// A figure the tray can show.
enum class MenuMetric { cpu, memory, gpu, network, disk, temperature, battery, power };
inline constexpr std::array<MenuMetric, 8> allMenuMetrics{MenuMetric::cpu,         MenuMetric::memory,
                                                          MenuMetric::gpu,         MenuMetric::network,
                                                          MenuMetric::disk,        MenuMetric::temperature,
                                                          MenuMetric::battery,     MenuMetric::power};

// Stored with each tray item; nothing draws the three differently.
enum class MenuItemStyle { value, graph, both };
inline constexpr std::array<MenuItemStyle, 3> allMenuItemStyles{MenuItemStyle::value, MenuItemStyle::graph,
                                                                MenuItemStyle::both};

// One tray icon with the gauge only, one with every enabled figure, or one icon per figure.
enum class MenuBarLayout { iconOnly, combined, separate };
inline constexpr std::array<MenuBarLayout, 3> allMenuBarLayouts{MenuBarLayout::iconOnly, MenuBarLayout::combined,
                                                                MenuBarLayout::separate};

// Which reading the tray's temperature figure shows.
enum class TemperatureSource { cpu, gpu, hottest };
inline constexpr std::array<TemperatureSource, 3> allTemperatureSources{TemperatureSource::cpu, TemperatureSource::gpu,
                                                                        TemperatureSource::hottest};

enum class AppearanceMode { system, light, dark };
inline constexpr std::array<AppearanceMode, 3> allAppearanceModes{AppearanceMode::system, AppearanceMode::light,
                                                                  AppearanceMode::dark};

std::string_view toString(MenuMetric metric);
std::string_view toString(MenuItemStyle style);
std::string_view toString(MenuBarLayout layout);
std::string_view toString(TemperatureSource source);
std::string_view toString(AppearanceMode mode);
// Exact, case-sensitive matches of the raw values.
std::optional<MenuMetric> menuMetricFromString(std::string_view text);
std::optional<MenuItemStyle> menuItemStyleFromString(std::string_view text);
std::optional<MenuBarLayout> menuBarLayoutFromString(std::string_view text);
std::optional<TemperatureSource> temperatureSourceFromString(std::string_view text);
std::optional<AppearanceMode> appearanceModeFromString(std::string_view text);

// One entry of the tray list; the metric is its identity.
struct MenuBarItemConfig {
    MenuMetric metric = MenuMetric::cpu;
    bool enabled = false;
    MenuItemStyle style = MenuItemStyle::value;
    bool showCaption = true; // stored; nothing reads it

    bool operator==(const MenuBarItemConfig&) const = default;

    MenuMetric id() const { return metric; }

    // {"metric","enabled","style","showCaption"}; all four are required when reading, other keys
    // are ignored. Absent on any fault.
    nlohmann::ordered_json toJSON() const;
    static std::optional<MenuBarItemConfig> fromJSON(const nlohmann::json& object);

    static std::string encodeList(const std::vector<MenuBarItemConfig>& items);
    // One undecodable entry fails the whole list.
    static std::optional<std::vector<MenuBarItemConfig>> decodeList(std::string_view text);

    // The default tray list, in display order: CPU and memory on.
    static std::vector<MenuBarItemConfig> defaults();
    // The list with every metric it lacks appended, in case order, off, with a value and a caption.
    // Duplicates stay.
    static std::vector<MenuBarItemConfig> withEveryMetric(std::vector<MenuBarItemConfig> items);
};

} // namespace quillmere
