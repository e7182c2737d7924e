/*
 * Checks how a system snapshot becomes the text of the tray items: captions, figures, the keys and
 * signature of a set of items, and the tooltip. The cases start from the snapshot that machine()
 * builds, take readings away where a gap is wanted, and compare the resulting strings exactly.
 * Columns come from one metric and one snapshot; an item gathers the columns of its metrics, and
 * the tooltip is made from the item. Units are shared formatter settings, so tests that depend on
 * them hold a SettingsGuard first.
 */
#include <gtest/gtest.h>

#include "MenuBar/TrayFigures.h"
#include "Utilities/Formatters.h"
#include "support/SettingsGuard.h"

using namespace quillmere;
using TrayFigures::Column;

namespace {


// The expected strings below are worked out from these numbers, so changing one here breaks
// several tests. CPU and memory are written through their optionals, which relies on empty()
// handing both over filled.
SystemSnapshot machine() {
    SystemSnapshot s = SystemSnapshot::empty(1'800'000'000);
    s.interval = 2;
    s.cpu->usage = 0.234;
    s.memory->total = 16ull << 30;
    // 12 of 16 GiB gives the 75% expected for memory.
    s.memory->used = 12ull << 30;
    s.gpu.utilization = 0.5;
    // Rounds up when shown: 1,260,000 bytes per second reads "1.3 MB/s", and as bits 10,080,000
    // reads "10.1 Mbps".
    s.network.inRate = 1'260'000;
    s.network.outRate = 2'000;
    s.disk.readBytesPerSec = 3'000'000;
    s.disk.writeBytesPerSec = 125'000;
    s.thermal.cpuTemperature = 61.4;
    s.thermal.gpuTemperature = 48;
    // Differs from both the CPU and the GPU reading, so a mix-up of the three temperature sources
    // would show.
    s.thermal.hottest = 72;
    s.battery = {.isPresent = true, .percent = 83, .systemPowerW = 14.26};
    return s;
}

// Keeps the order of the list, which the signature and key tests depend on.
std::vector<MenuBarItemConfig> on(std::initializer_list<MenuMetric> metrics) {
    std::vector<MenuBarItemConfig> items;
    for (auto m : metrics) items.push_back({.metric = m, .enabled = true});
    return items;
}

} // namespace

TEST(TrayFigures, ColumnsBeforeTheFirstSampleAreCaptionsOverAnEllipsis) {
    // The snapshot is full of readings on purpose: the false passed below must win over them, and
    // even network and disk shrink to one column.
    const SystemSnapshot s = machine();
    for (auto metric : allMenuMetrics) {
        const auto columns = TrayFigures::columns(metric, s, false, TemperatureSource::cpu);
        // Stops the test on a wrong size, since the next line indexes the first column.
        ASSERT_EQ(columns.size(), 1u) << toString(metric);
        EXPECT_EQ(columns[0], (Column{std::string(TrayFigures::caption(metric)), "…", ""}));
    }
    EXPECT_EQ(TrayFigures::caption(MenuMetric::network), "NET");
    EXPECT_EQ(TrayFigures::caption(MenuMetric::disk), "DSK");
}

TEST(TrayFigures, ColumnsFromASample) {
    test::SettingsGuard units;
    // The third field of a rate column is not shown as a figure; it is the text whose width the
    // renderer reserves so that the icon keeps its size as rates change.
    const std::string sample = "888.8 MB/s";
    SystemSnapshot noBattery = machine();
    // Despite its name this snapshot also loses GPU use and all thermal readings, so it serves the
    // "n/a", "AC" and "Unavailable" cases alike.
    noBattery.battery = BatterySnapshot::absent();
    noBattery.gpu.utilization.reset();
    noBattery.thermal = {};
    // Copied after the battery and thermal readings are cleared, so the 0.42 W set next is the
    // only power figure left and must appear as "420 mW".
    SystemSnapshot thermalPowerOnly = noBattery;
    thermalPowerOnly.thermal.systemPowerW = 0.42;
    SystemSnapshot noMemory = machine();
    // A total of zero with memory still in use must give "0%" rather than a division by zero,
    // whereas a missing reading gives "n/a".
    noMemory.memory->total = 0;
    SystemSnapshot unread = machine(); // "ulimit -n 8": the kernel's figures could not be read
    unread.cpu.reset();
    unread.memory.reset();

    struct Case {
        const char* name;
        MenuMetric metric;
        SystemSnapshot snapshot;
        TemperatureSource source;
        std::vector<Column> expected;
    };
    const std::vector<Case> cases{
        {"cpu", MenuMetric::cpu, machine(), TemperatureSource::cpu, {{"CPU", "23%", ""}}},
        {"memory", MenuMetric::memory, machine(), TemperatureSource::cpu, {{"MEM", "75%", ""}}},
        {"memory without a total", MenuMetric::memory, noMemory, TemperatureSource::cpu, {{"MEM", "0%", ""}}},
        {"cpu unread", MenuMetric::cpu, unread, TemperatureSource::cpu, {{"CPU", "n/a", ""}}},
        {"memory unread", MenuMetric::memory, unread, TemperatureSource::cpu, {{"MEM", "n/a", ""}}},
        {"gpu", MenuMetric::gpu, machine(), TemperatureSource::cpu, {{"GPU", "50%", ""}}},
        {"gpu unread", MenuMetric::gpu, noBattery, TemperatureSource::cpu, {{"GPU", "n/a", ""}}},
        {"network", MenuMetric::network, machine(), TemperatureSource::cpu,
         {{"↓ DOWN", "1.3 MB/s", sample}, {"↑ UP", "2.0 KB/s", sample}}},
        {"disk", MenuMetric::disk, machine(), TemperatureSource::cpu,
         {{"READ", "3.0 MB/s", sample}, {"WRITE", "125 KB/s", sample}}},
        {"cpu temperature", MenuMetric::temperature, machine(), TemperatureSource::cpu, {{"TMP", "61 °C", ""}}},
        {"gpu temperature", MenuMetric::temperature, machine(), TemperatureSource::gpu, {{"TMP", "48 °C", ""}}},
        {"hottest", MenuMetric::temperature, machine(), TemperatureSource::hottest, {{"TMP", "72 °C", ""}}},
        {"no gpu temperature", MenuMetric::temperature, noBattery, TemperatureSource::gpu, {{"TMP", "n/a", ""}}},
        {"battery", MenuMetric::battery, machine(), TemperatureSource::cpu, {{"BAT", "83%", ""}}},
        {"on AC power, no battery", MenuMetric::battery, noBattery, TemperatureSource::cpu, {{"BAT", "AC", ""}}},
        {"battery power", MenuMetric::power, machine(), TemperatureSource::cpu, {{"PWR", "14.3 W", ""}}},
        {"thermal power instead", MenuMetric::power, thermalPowerOnly, TemperatureSource::cpu, {{"PWR", "420 mW", ""}}},
        {"no power reading", MenuMetric::power, noBattery, TemperatureSource::cpu, {{"PWR", "Unavailable", ""}}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name tells
    // which row it was.
    for (const auto& c : cases) EXPECT_EQ(TrayFigures::columns(c.metric, c.snapshot, true, c.source), c.expected) << c.name;
}

TEST(TrayFigures, BitsChangeNetworkFiguresButNeverDiskFigures) {
    test::SettingsGuard units;
    // Set on the formatter itself rather than passed to columns(), so it stays in force for every
    // later call in this test.
    Formatters::rateUnit = RateUnit::bits;
    Formatters::temperatureUnit = TemperatureUnit::fahrenheit;
    const SystemSnapshot s = machine();
    const auto network = TrayFigures::columns(MenuMetric::network, s, true, TemperatureSource::cpu);
    // 1,260,000 bytes times 8 is 10.08 million bits; the upload's 2,000 bytes become 16,000 bits.
    EXPECT_EQ(network[0].value, "10.1 Mbps");
    EXPECT_EQ(network[1].value, "16.0 Kbps");
    const auto disk = TrayFigures::columns(MenuMetric::disk, s, true, TemperatureSource::cpu);
    EXPECT_EQ(disk[0].value, "3.0 MB/s");
    EXPECT_EQ(disk[1].value, "125 KB/s");
    // 61.4 °C is 142.52 °F, shown as 143. Rounding to 61 before converting would give 142, so the
    // conversion has to come first.
    EXPECT_EQ(TrayFigures::columns(MenuMetric::temperature, s, true, TemperatureSource::cpu)[0].value, "143 °F");
}

TEST(TrayFigures, SignatureAndCreationOrderOfTheItems) {
    const auto three = on({MenuMetric::cpu, MenuMetric::memory, MenuMetric::network});
    using Keys = std::vector<std::optional<MenuMetric>>;
    struct Case {
        MenuBarLayout layout;
        std::vector<MenuBarItemConfig> enabled;
        std::string signature;
        // An empty key stands for the one item not tied to a metric. Combined and icon-only
        // layouts have just that one, and so does the separate layout when nothing is enabled, so
        // an item always remains.
        Keys keys;
    };
    const std::vector<Case> cases{
        {MenuBarLayout::combined, on({MenuMetric::cpu, MenuMetric::memory}), "combined|cpu,memory", {std::nullopt}},
        {MenuBarLayout::combined, {}, "combined|", {std::nullopt}},
        {MenuBarLayout::iconOnly, three, "iconOnly|cpu,memory,network", {std::nullopt}},
        // The tray puts each new icon to the left: the last metric comes first.
        {MenuBarLayout::separate, three, "separate|cpu,memory,network",
         {MenuMetric::network, MenuMetric::memory, MenuMetric::cpu}},
        {MenuBarLayout::separate, {}, "separate|", {std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrayFigures::signature(c.layout, c.enabled), c.signature);
        EXPECT_EQ(TrayFigures::itemKeys(c.layout, c.enabled), c.keys) << c.signature;
    }
}

TEST(TrayFigures, OnlyEnabledEntriesCountAndStyleDoesNot) {
    auto items = MenuBarItemConfig::defaults();
    const auto before = TrayFigures::signature(MenuBarLayout::combined, TrayFigures::enabled(items));
    // Also pins the defaults: the swap further down assumes that CPU and memory are the first two
    // entries.
    EXPECT_EQ(before, "combined|cpu,memory");
    items[0].style = MenuItemStyle::graph;
    items[1].showCaption = false;
    EXPECT_EQ(TrayFigures::signature(MenuBarLayout::combined, TrayFigures::enabled(items)), before);
    // Order does count, unlike style and caption: swapping the entries must change the signature.
    std::swap(items[0], items[1]);
    EXPECT_EQ(TrayFigures::signature(MenuBarLayout::combined, TrayFigures::enabled(items)), "combined|memory,cpu");
}

TEST(TrayFigures, WhatEachItemShows) {
    const SystemSnapshot s = machine();
    const auto enabled = on({MenuMetric::cpu, MenuMetric::network});
    auto item = [&](MenuBarLayout layout, std::optional<MenuMetric> key, const std::vector<MenuBarItemConfig>& e) {
        return TrayFigures::item(layout, key, e, s, true, TemperatureSource::cpu);
    };
    const auto combined = item(MenuBarLayout::combined, std::nullopt, enabled);
    EXPECT_FALSE(combined.symbol);
    // One column for CPU plus two for network.
    ASSERT_EQ(combined.columns.size(), 3u);
    EXPECT_EQ(combined.columns[0].caption, "CPU");
    EXPECT_EQ(combined.columns[2].caption, "↑ UP");
    // One line per column, caption then value; the width sample must not leak into the text.
    EXPECT_EQ(TrayFigures::toolTip(combined), "CPU 23%\n↓ DOWN 1.3 MB/s\n↑ UP 2.0 KB/s");

    EXPECT_TRUE(item(MenuBarLayout::iconOnly, std::nullopt, enabled).symbol);
    // With no metric enabled there are no figures to draw, so the combined and separate layouts
    // fall back to the symbol.
    EXPECT_TRUE(item(MenuBarLayout::combined, std::nullopt, {}).symbol);
    EXPECT_TRUE(item(MenuBarLayout::separate, std::nullopt, {}).symbol);
    EXPECT_EQ(TrayFigures::toolTip(item(MenuBarLayout::separate, std::nullopt, {})), "Quillmere");
    const auto network = item(MenuBarLayout::separate, MenuMetric::network, enabled);
    EXPECT_FALSE(network.symbol);
    EXPECT_EQ(network.columns.size(), 2u);
    // An item whose metric was switched off meanwhile shows the symbol until it is removed.
    EXPECT_TRUE(item(MenuBarLayout::separate, MenuMetric::gpu, enabled).symbol);
}
