/*
 * Converts the tray and appearance choices between enum values, raw texts and JSON, and builds the
 * tray lists the settings start from. One constant table per enum pairs each case with its text,
 * and both toString and the matching parse function read that table, so the two directions cannot
 * disagree. A tray item passes through those functions when it is written and when it is read.
 * Reading is strict: an item comes back complete or not at all.
 */
#include "Settings/DisplayOptions.h"

#include <algorithm>

#include "Utilities/JSONList.h"
#include "Utilities/RawValues.h"

namespace quillmere {

namespace {

// The second template argument is the number of pairs, so a new case needs a row here, a larger
// count and an entry in allMenuMetrics. These texts are also what stored items hold: after a
// change to one, items saved with the old text no longer parse.
constexpr RawValues<MenuMetric, 8> kMetrics{{{{MenuMetric::cpu, "cpu"},
                                              {MenuMetric::memory, "memory"},
                                              {MenuMetric::gpu, "gpu"},
                                              {MenuMetric::network, "network"},
                                              {MenuMetric::disk, "disk"},
                                              {MenuMetric::temperature, "temperature"},
                                              {MenuMetric::battery, "battery"},
                                              {MenuMetric::power, "power"}}}};
constexpr RawValues<MenuItemStyle, 3> kStyles{
    {{{MenuItemStyle::value, "value"}, {MenuItemStyle::graph, "graph"}, {MenuItemStyle::both, "both"}}}};
constexpr RawValues<MenuBarLayout, 3> kLayouts{{{{MenuBarLayout::iconOnly, "iconOnly"},
                                                 {MenuBarLayout::combined, "combined"},
                                                 {MenuBarLayout::separate, "separate"}}}};
// The words "cpu" and "gpu" also stand in kMetrics. Each enum has its own table, so the function
// called decides which type the word becomes.
constexpr RawValues<TemperatureSource, 3> kSources{{{{TemperatureSource::cpu, "cpu"},
                                                     {TemperatureSource::gpu, "gpu"},
                                                     {TemperatureSource::hottest, "hottest"}}}};
constexpr RawValues<AppearanceMode, 3> kAppearances{
    {{{AppearanceMode::system, "system"}, {AppearanceMode::light, "light"}, {AppearanceMode::dark, "dark"}}}};

} // namespace

std::string_view toString(MenuMetric metric) { return kMetrics.name(metric); }
std::string_view toString(MenuItemStyle style) { return kStyles.name(style); }
std::string_view toString(MenuBarLayout layout) { return kLayouts.name(layout); }
std::string_view toString(TemperatureSource source) { return kSources.name(source); }
std::string_view toString(AppearanceMode mode) { return kAppearances.name(mode); }
std::optional<MenuMetric> menuMetricFromString(std::string_view text) { return kMetrics.parse(text); }
std::optional<MenuItemStyle> menuItemStyleFromString(std::string_view text) { return kStyles.parse(text); }
std::optional<MenuBarLayout> menuBarLayoutFromString(std::string_view text) { return kLayouts.parse(text); }
std::optional<TemperatureSource> temperatureSourceFromString(std::string_view text) { return kSources.parse(text); }
std::optional<AppearanceMode> appearanceModeFromString(std::string_view text) { return kAppearances.parse(text); }

nlohmann::ordered_json MenuBarItemConfig::toJSON() const {
    nlohmann::ordered_json j;
    // Enums are written as text, not as numbers, so reordering the cases leaves stored items
    // readable. The ordered JSON type keeps the keys in the order they are set here.
    j["metric"] = std::string(toString(metric));
    j["enabled"] = enabled;
    j["style"] = std::string(toString(style));
    j["showCaption"] = showCaption;
    return j;
}

std::optional<MenuBarItemConfig> MenuBarItemConfig::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto member = [&](const char* key) { return JSONList::member(object, key); };
    const auto* metric = member("metric");
    const auto* enabled = member("enabled");
    const auto* style = member("style");
    const auto* showCaption = member("showCaption");
    // The types are checked before any value is taken out, because get_ref and get throw on a
    // mismatch. A number 1 for "enabled" makes the item absent; it is not read as true.
    if (!metric || !metric->is_string() || !enabled || !enabled->is_boolean() || !style || !style->is_string() ||
        !showCaption || !showCaption->is_boolean())
        return std::nullopt;
    auto parsedMetric = menuMetricFromString(metric->get_ref<const std::string&>());
    auto parsedStyle = menuItemStyleFromString(style->get_ref<const std::string&>());
    // A string of the right type can still name no case: "CPU" fails because the match is
    // case-sensitive.
    if (!parsedMetric || !parsedStyle) return std::nullopt;
    return MenuBarItemConfig{.metric = *parsedMetric, .enabled = enabled->get<bool>(), .style = *parsedStyle,
                             .showCaption = showCaption->get<bool>()};
}

std::string MenuBarItemConfig::encodeList(const std::vector<MenuBarItemConfig>& items) {
    return JSONList::encode(items);
}

std::optional<std::vector<MenuBarItemConfig>> MenuBarItemConfig::decodeList(std::string_view text) {
    return JSONList::decode<MenuBarItemConfig>(text);
}

std::vector<MenuBarItemConfig> MenuBarItemConfig::defaults() {
    using M = MenuMetric;
    // Both flags are plain bools passed by position: enabled first, then showCaption.
    auto item = [](M metric, bool enabled, bool showCaption) {
        return MenuBarItemConfig{.metric = metric, .enabled = enabled, .style = MenuItemStyle::value,
                                 .showCaption = showCaption};
    };
    // Display order differs from case order here: network comes before gpu. All eight metrics are
    // listed, so withEveryMetric returns this list unchanged.
    return {item(M::cpu, true, true),          item(M::memory, true, true),   item(M::network, false, false),
            item(M::gpu, false, true),         item(M::temperature, false, false), item(M::disk, false, true),
            item(M::battery, false, false),    item(M::power, false, false)};
}

// Works on its own copy of the list. Existing items keep their place and settings: gpu, cpu
// becomes gpu, cpu, memory, network, disk, temperature, battery, power. An empty list yields all
// eight switched off, unlike defaults().
std::vector<MenuBarItemConfig> MenuBarItemConfig::withEveryMetric(std::vector<MenuBarItemConfig> items) {
    for (MenuMetric metric : allMenuMetrics) {
        const bool present =
            std::any_of(items.begin(), items.end(), [&](const MenuBarItemConfig& i) { return i.metric == metric; });
        if (!present)
            items.push_back({.metric = metric, .enabled = false, .style = MenuItemStyle::value, .showCaption = true});
    }
    return items;
}

} // namespace quillmere
