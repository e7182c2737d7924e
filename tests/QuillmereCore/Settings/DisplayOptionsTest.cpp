/*
 * Pins the text forms and list handling of the menu bar's display options, on which reading stored
 * settings back depends. The first test ties enum values to their raw strings and the second fixes
 * the default item list. The last two cover JSON decoding and the filling in of metrics that a
 * list lacks. No test leaves anything behind for another, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "Settings/DisplayOptions.h"

using namespace quillmere;

TEST(DisplayOptions, RawValuesAreTheCaseNamesExactly) {
    for (auto m : allMenuMetrics) EXPECT_EQ(menuMetricFromString(toString(m)), m) << toString(m);
    for (auto s : allMenuItemStyles) EXPECT_EQ(menuItemStyleFromString(toString(s)), s);
    for (auto l : allMenuBarLayouts) EXPECT_EQ(menuBarLayoutFromString(toString(l)), l);
    for (auto s : allTemperatureSources) EXPECT_EQ(temperatureSourceFromString(toString(s)), s);
    for (auto a : allAppearanceModes) EXPECT_EQ(appearanceModeFromString(toString(a)), a);

    // The loops above would also pass if both directions agreed on a wrong spelling, so a few
    // literal strings are pinned here.
    EXPECT_EQ(toString(MenuMetric::temperature), "temperature");
    EXPECT_EQ(toString(MenuBarLayout::iconOnly), "iconOnly");
    EXPECT_EQ(toString(TemperatureSource::hottest), "hottest");
    EXPECT_EQ(toString(allMenuMetrics.back()), "power");
    // A capital first letter or a blank is another text.
    EXPECT_FALSE(menuBarLayoutFromString("Combined"));
    EXPECT_FALSE(appearanceModeFromString("dark "));
    EXPECT_FALSE(menuMetricFromString(""));
}

TEST(DisplayOptions, DefaultMenuItemsInDisplayOrder) {
    using M = MenuMetric;
    struct Row { M metric; bool enabled, caption; };
    // Not the order of allMenuMetrics, which has gpu before network and disk before temperature,
    // so walking the enum would not give this list.
    const std::vector<Row> expected{{M::cpu, true, true},          {M::memory, true, true},
                                    {M::network, false, false},    {M::gpu, false, true},
                                    {M::temperature, false, false}, {M::disk, false, true},
                                    {M::battery, false, false},    {M::power, false, false}};
    const auto items = MenuBarItemConfig::defaults();
    // Fatal on purpose: the loop below indexes expected by the size of items and would read past
    // its end if items were longer.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], (MenuBarItemConfig{expected[i].metric, expected[i].enabled, MenuItemStyle::value,
                                               expected[i].caption}))
            << i;
    }
}

TEST(DisplayOptions, MenuItemStoredFormAndItsFaults) {
    const MenuBarItemConfig gpu{MenuMetric::gpu, true, MenuItemStyle::both, false};
    // Comparing the dumped text fixes the order of the keys as well as their names and values.
    EXPECT_EQ(gpu.toJSON().dump(), R"({"metric":"gpu","enabled":true,"style":"both","showCaption":false})");
    EXPECT_EQ(MenuBarItemConfig::decodeList(MenuBarItemConfig::encodeList({gpu})),
              std::vector<MenuBarItemConfig>{gpu});

    // An unknown key is ignored.
    EXPECT_EQ(MenuBarItemConfig::fromJSON(nlohmann::json::parse(
                  R"({"metric":"gpu","enabled":true,"style":"both","showCaption":false,"colour":"red"})")),
              gpu);
    // One entry without a key, with a wrong type or an unknown raw value fails the whole list.
    for (const char* bad : {R"({"metric":"gpu","enabled":true,"style":"both"})",
                            R"({"metric":"gpu","enabled":1,"style":"both","showCaption":false})",
                            R"({"metric":"GPU","enabled":true,"style":"both","showCaption":false})",
                            R"({"metric":"gpu","enabled":true,"style":"bars","showCaption":false})"}) {
        // A valid cpu entry comes first, so a decoder that merely skipped the bad entry would
        // return a one-item list and be caught here.
        const std::string list = std::string(R"([{"metric":"cpu","enabled":true,"style":"value","showCaption":true},)") +
                                 bad + "]";
        EXPECT_FALSE(MenuBarItemConfig::decodeList(list)) << bad;
    }
    // Well-formed JSON fails too when its top level is an object and not an array.
    EXPECT_FALSE(MenuBarItemConfig::decodeList(R"({"metric":"gpu"})"));
    EXPECT_FALSE(MenuBarItemConfig::decodeList("not json"));

    // Differing only in the caption flag is a different entry.
    EXPECT_NE(gpu, (MenuBarItemConfig{MenuMetric::gpu, true, MenuItemStyle::both, true}));
}

TEST(DisplayOptions, MissingMetricsAreAppendedOffInCaseOrder) {
    using M = MenuMetric;
    const auto all = MenuBarItemConfig::withEveryMetric({});
    ASSERT_EQ(all.size(), 8u);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], (MenuBarItemConfig{allMenuMetrics[i], false, MenuItemStyle::value, true})) << i;

    // Own items first and untouched (duplicates too); the appended network item shows its caption
    // although the default list's network row does not.
    const MenuBarItemConfig power{M::power, true, MenuItemStyle::graph, false};
    const auto merged = MenuBarItemConfig::withEveryMetric({power, power});
    // Nine is the two power entries plus the seven other metrics: the duplicate is not folded, and
    // power is not appended again.
    ASSERT_EQ(merged.size(), 9u);
    EXPECT_EQ(merged[0], power);
    EXPECT_EQ(merged[1], power);
    std::vector<M> appended;
    for (size_t i = 2; i < merged.size(); ++i) appended.push_back(merged[i].metric);
    EXPECT_EQ(appended, (std::vector<M>{M::cpu, M::memory, M::gpu, M::network, M::disk, M::temperature, M::battery}));
    // Index 5 is network: the two own items, then cpu at 2, memory at 3 and gpu at 4.
    EXPECT_TRUE(merged[5].showCaption);

    // A complete list comes back in its own order, so nothing may be sorted into case order.
    EXPECT_EQ(MenuBarItemConfig::withEveryMetric(MenuBarItemConfig::defaults()), MenuBarItemConfig::defaults());
}
