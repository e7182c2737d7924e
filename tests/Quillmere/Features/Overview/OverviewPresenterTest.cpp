/*
 * Checks what the overview page shows, from snapshot to finished texts: the layout of its grid,
 * one tile per area, the application cells, the health pill with its popup, the bell and the
 * footer. Tile tests either start from machine(), a snapshot with every tile filled, and then
 * change or remove readings, or read a fixture tree through MachineTick first. Tiles are looked up
 * by position: CPU, memory, GPU, disk, network, thermal, then the battery when there is one. The
 * presenter takes plain values, so tests share nothing but the process-wide rate unit, which has
 * to be back at bytes when a test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/MachineTick.h"
#include "Features/Overview/OverviewPresenter.h"
#include "Utilities/Formatters.h"

using namespace quillmere;
using namespace quillmere::OverviewPresenter;

namespace {

// A machine with figures on every tile.
SystemSnapshot machine() {
    // The processor and memory fields are written through -> without being filled first, so this
    // relies on a new snapshot already holding both. A reading that failed has to be made with
    // reset(), as FailedReadings does.
    SystemSnapshot s;
    s.cpu->usage = 0.37;
    s.cpu->user = 0.24;
    s.cpu->system = 0.13;
    s.cpu->loadAverage = {2.414, 1.9, 1.2};
    s.cpu->brand = "Apple M2 Pro";
    s.cpu->performanceCoreCount = 8;
    s.cpu->efficiencyCoreCount = 4;
    s.cpu->logicalCoreCount = 12;
    s.cpu->uptime = 3 * 86'400 + 5 * 3600;
    // Memory is counted in powers of two and disk space in powers of ten, and the texts follow
    // suit: 16 << 30 bytes reads "16.0 GB", while 123'450'000'000 bytes reads "123.45 GB".
    s.memory->total = 16ull << 30;
    s.memory->used = 12ull << 30;
    s.memory->pressure = MemoryPressure::warning;
    s.gpu.name = "Radeon 780M";
    s.gpu.utilization = 0.5;
    s.disk.readBytesPerSec = 1500;
    s.disk.writeBytesPerSec = 2'000'000;
    s.disk.volumes.push_back({.name = "Startup Disk", .mountPoint = "/", .total = 500'000'000'000,
                              .available = 123'450'000'000, .isRoot = true});
    s.network.inRate = 125'000;
    s.network.outRate = 2'500;
    s.thermal.cpuTemperature = 54.4;
    s.thermal.state = ThermalLevel::fair;
    s.thermal.hasFans = true;
    s.thermal.fans = {{.id = 0, .rpm = 1899.9}, {.id = 1, .rpm = 2400}};
    s.macModel = "ThinkPad X1 Carbon Gen 11";
    return s;
}

std::vector<std::string> titles(const std::vector<Tile>& tiles) {
    std::vector<std::string> out;
    for (const auto& t : tiles) out.push_back(t.title);
    return out;
}

// Rate units are a process-wide preference; every test leaves bytes behind.
struct RateUnitScope {
    // Goes back to bytes, not to the unit that was set before, so these scopes must not be nested.
    // Being a destructor, the reset also happens when an ASSERT leaves the test early.
    explicit RateUnitScope(RateUnit unit) { Formatters::rateUnit = unit; }
    ~RateUnitScope() { Formatters::rateUnit = RateUnit::bytes; }
};

} // namespace

// Width gives the columns and the tile count then gives the rows. At 1000 there is room for 4
// columns, so 6 tiles need 2 rows, and ceil(6 / 2) = 3 tiles go in each: {3, 3} and not {4, 2}.
// Columns stay at 4 even so. A width of 0 still gives one column, which keeps the row count
// finite.
TEST(OverviewLayout, ColumnsRowsAndBalancedRows) {
    struct Case {
        double width;
        int tiles, columns, rows;
        std::vector<int> rowSizes;
    };
    const std::vector<Case> cases{
        {1000, 7, 4, 2, {4, 3}}, {1000, 6, 4, 2, {3, 3}}, // cut by ceil(tiles / rows), not by columns
        {800, 7, 3, 3, {3, 3, 1}}, {800, 6, 3, 2, {3, 3}},
        {600, 7, 2, 4, {2, 2, 2, 1}}, {600, 6, 2, 3, {2, 2, 2}},
        {300, 7, 1, 7, {1, 1, 1, 1, 1, 1, 1}},
        {2000, 7, 4, 2, {4, 3}}, // never more than four columns
        {0, 6, 1, 6, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const Layout l = layout(c.width, 900, c.tiles);
        EXPECT_EQ(l.columns, c.columns) << c.width << " " << c.tiles;
        EXPECT_EQ(l.rows, c.rows) << c.width << " " << c.tiles;
        EXPECT_EQ(l.rowSizes, c.rowSizes) << c.width << " " << c.tiles;
    }
}

// The expected figures fit one sum. 136 of the height is spoken for, and the grid gets 55% of the
// rest: at 700 that is 0.55 * 564 = 310.2. Two rows with a gap of 16 leave (310.2 - 16) / 2 =
// 147.1 per tile, and the applications card gets 564 - 310.2 = 253.8. Tiles stay within 96 and
// 190, and the card does not go below 120.
TEST(OverviewLayout, HeightsBetweenTheirFloorsAndCaps) {
    struct Case {
        double height;
        int tiles; // at width 1000: two rows for 6 or 7 tiles
        double tile, grid, apps;
        bool compact;
    };
    const std::vector<Case> cases{
        {700, 7, 147.1, 310.2, 253.8, true},
        {900, 7, 190, 396, 368, false},  // capped: the rest goes to the applications card
        {400, 6, 96, 208, 120, true},    // floored, even though the page then overflows
        {713, 6, 150.675, 317.35, 259.65, false}, // just over 150: full size
        {708, 6, 149.3, 314.6, 257.4, true},      // just under
    };
    for (const auto& c : cases) {
        // At 400 the floors win: the share would be 64.6 per tile, so 96 is used, and the card's
        // 56 left over becomes 120. Grid and card then need 328 where 264 is free, which is the
        // overflow the table speaks of.
        const Layout l = layout(1000, c.height, c.tiles);
        EXPECT_NEAR(l.tileHeight, c.tile, 1e-3) << c.height;
        EXPECT_NEAR(l.gridHeight, c.grid, 1e-3) << c.height;
        EXPECT_NEAR(l.appsHeight, c.apps, 1e-3) << c.height;
        EXPECT_EQ(l.compact, c.compact) << c.height;
    }
}

TEST(OverviewTiles, TextsOfEveryTile) {
    const auto tiles = OverviewPresenter::tiles(machine());
    // The order matters as much as the names, since the checks below index into the list.
    EXPECT_EQ(titles(tiles), (std::vector<std::string>{"CPU", "Memory", "GPU", "Disk", "Network", "Thermal"}));

    const Tile& cpu = tiles[0];
    EXPECT_EQ(cpu.value, "37%");
    // The tile drops the leading "Apple" from the brand, while the footer keeps the brand whole.
    // Two kinds of core are given as counts of each, 8P + 4E, rather than as the total of 12.
    EXPECT_EQ(cpu.caption, "M2 Pro  \u2022  8P + 4E");
    EXPECT_EQ(cpu.detail, "User 24%  \u2022  System 13%  \u2022  Load 2.41");
    EXPECT_EQ(cpu.maxValue, 1.0);
    EXPECT_EQ(cpu.progress, std::nullopt);
    EXPECT_EQ(cpu.series, "cpu");

    const Tile& memory = tiles[1];
    EXPECT_EQ(memory.value, "12.0 GB");
    EXPECT_EQ(memory.caption, "of 16.0 GB  \u2022  Elevated");
    // 12 of 16 GB gives 0.75. The CPU tile has no progress at all, which is different from a
    // progress of 0.
    EXPECT_EQ(memory.progress, 0.75);
    EXPECT_EQ(memory.detail, std::nullopt);

    EXPECT_EQ(tiles[2].value, "50%");
    EXPECT_EQ(tiles[2].caption, "Radeon 780M");

    const Tile& disk = tiles[3];
    EXPECT_EQ(disk.value, "123.45 GB");
    // Rates count in thousands: 1500 bytes is 1.5 KB and 2'000'000 is 2.0 MB.
    EXPECT_EQ(disk.caption, "free  \u2022  R: 1.5 KB/s  W: 2.0 MB/s");
    EXPECT_TRUE(disk.tinted);
    EXPECT_EQ(disk.series, "diskWrite");

    EXPECT_EQ(tiles[4].value, "\u2193 125 KB/s");
    EXPECT_EQ(tiles[4].caption, "\u2191 2.5 KB/s");

    EXPECT_EQ(tiles[5].value, "54 \u00B0C");
    EXPECT_EQ(tiles[5].caption, "State: Fair  \u2022  Fan 1899 rpm"); // the first fan, truncated
    // Position 3 is the disk, the one tile that is tinted here.
    for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i].tinted, i == 3) << tiles[i].title;
}

TEST(OverviewTiles, DiskRatesStayInBytesWhileNetworkFollowsTheSetting) {
    // Set before the tiles are made, because the unit is baked into their texts. In bits 125'000
    // bytes/s become 1'000'000, "1.0 Mbps", and 2'500 become 20'000, "20.0 Kbps".
    RateUnitScope bits(RateUnit::bits);
    const auto tiles = OverviewPresenter::tiles(machine());
    EXPECT_EQ(tiles[3].caption, "free  \u2022  R: 1.5 KB/s  W: 2.0 MB/s");
    EXPECT_EQ(tiles[4].value, "\u2193 1.0 Mbps");
    EXPECT_EQ(tiles[4].caption, "\u2191 20.0 Kbps");
}

TEST(OverviewTiles, MissingReadings) {
    SystemSnapshot s = machine();
    s.gpu.utilization.reset();
    s.disk.volumes.clear();
    s.thermal.cpuTemperature.reset();
    // A memory snapshot that is there but has a total of 0. This differs from reset(), which
    // stands for a failed reading and leaves the tile without any progress.
    s.memory = MemorySnapshot{};
    s.cpu->brand = "AMD Ryzen 7 7840U";
    // All 16 logical cores are of one kind, so the caption gives the plain total.
    s.cpu->performanceCoreCount = s.cpu->logicalCoreCount = 16;
    s.cpu->efficiencyCoreCount = 0;
    auto tiles = OverviewPresenter::tiles(s);
    EXPECT_EQ(tiles[0].caption, "AMD Ryzen 7 7840U  \u2022  16 cores"); // one kind of core: no "16P + 0E"
    EXPECT_EQ(tiles[1].progress, 0.0); // no total: an empty bar, not a division by zero
    EXPECT_EQ(tiles[2].value, "Unavailable") << "a card without figures";
    EXPECT_FALSE(tiles[2].absent);
    // With no volume there is no free space to tell, and a dash takes the place of the figure.
    EXPECT_EQ(tiles[3].value, "\u2014");
    EXPECT_EQ(tiles[5].value, "Unavailable") << "one reading of an area that exists";
    EXPECT_FALSE(tiles[5].absent);
}

// An area the machine lacks altogether is said once, in the caption's quiet style, with no figure.
TEST(OverviewTiles, AbsentAreasSayWhatIsMissing) {
    SystemSnapshot s = machine();
    // Assigning the whole struct also drops the utilization that machine() had set. In
    // MissingReadings the card keeps its name and only loses its figure, so there the tile says
    // "Unavailable" and is not absent.
    s.gpu = {.name = std::nullopt};
    s.thermal = {};
    const auto tiles = OverviewPresenter::tiles(s);
    ASSERT_EQ(titles(tiles), (std::vector<std::string>{"CPU", "Memory", "GPU", "Disk", "Network", "Thermal"}));
    // Compares the whole tile, so the fields not named here are held to their defaults as well: no
    // value, no progress, no detail. The symbol, hue, series and page stay, so an absent area
    // keeps its place and its link.
    EXPECT_EQ(tiles[2], (Tile{.title = "GPU", .symbol = "rectangle.3.group", .caption = "No graphics card found",
                              .hue = Hues::gpu, .series = "gpu", .maxValue = 1.0, .page = Page::gpu, .absent = true}));
    EXPECT_EQ(tiles[5], (Tile{.title = "Thermal", .symbol = "thermometer.medium", .caption = "No temperature sensors found",
                              .hue = Hues::thermal, .series = "cpuTemp", .page = Page::thermal, .absent = true}));
    for (size_t i : {0u, 1u, 3u, 4u}) EXPECT_FALSE(tiles[i].absent) << tiles[i].title;
}

// The captions of machines read from fixture trees: what the collectors find becomes what the
// tiles say, with no processor name standing in for a graphics card.
TEST(OverviewTiles, CaptionsOfFixtureMachines) {
    // An empty gpuValue goes with a machine that has no card, and "Unavailable" with one whose
    // card is found but gives no figures.
    struct Case { std::string tree, cpu, gpu, gpuValue; };
    const std::vector<Case> cases{
        {"server", "AMD EPYC  \u2022  4 cores", "No graphics card found", ""},
        {"intel-laptop", "12th Gen Intel(R) Core(TM) i7-1260P  \u2022  8P + 8E",
         "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]", "Unavailable"}, // i915 gives no figures
        {"desktop", "AMD Ryzen 9 5950X 16-Core Processor  \u2022  16 cores",
         "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]", "37%"},
    };
    for (const auto& c : cases) {
        MachineTick tick(FsRoot{std::string(QUILLMERE_FIXTURES) + "/hardware/" + c.tree});
        TickFrame frame{.now = 1.7e9, .t = 100};
        // Answers yes to every question of what is due, so that a single read fills the snapshot
        // and no collector waits for a later tick.
        frame.due = [](const std::string&, double) { return true; };
        SystemSnapshot s;
        tick.read(frame, s);
        const auto tiles = OverviewPresenter::tiles(s);
        EXPECT_EQ(tiles[0].caption, c.cpu) << c.tree;
        EXPECT_EQ(tiles[2].title, "GPU");
        EXPECT_EQ(tiles[2].caption, c.gpu) << c.tree;
        EXPECT_EQ(tiles[2].value, c.gpuValue) << c.tree;
    }
}

// A processor or memory reading that failed this tick shows as unavailable, never as 0.
TEST(OverviewTiles, FailedReadings) {
    SystemSnapshot s = machine();
    // Both areas are taken away altogether, so nothing is left to compute a figure from, not even
    // a 0.
    s.cpu.reset();
    s.memory.reset();
    const auto tiles = OverviewPresenter::tiles(s);
    EXPECT_EQ(tiles[0].value, "Unavailable");
    EXPECT_FALSE(tiles[0].caption.has_value());
    EXPECT_EQ(tiles[1].value, "Unavailable");
    EXPECT_FALSE(tiles[1].progress.has_value());
    // The brand, the core count and the uptime live in the processor reading and the total in the
    // memory reading, so the footer loses all of them and leaves its lines empty.
    const Footer f = footer(s, {.osName = "Linux"});
    EXPECT_EQ(f.detail, "");
    EXPECT_EQ(f.uptime, "");
}

// The two parts of the caption come and go separately, and the separator appears only between two
// that are there. With neither, the caption is nullopt and not an empty string. hasFans changes
// nothing: the cases with no fan reading give the same text for true and false, and a fan at 0 rpm
// is shown even where hasFans is false.
TEST(OverviewTiles, FanCaptions) {
    struct Case {
        std::optional<ThermalLevel> state;
        std::vector<FanReading> fans;
        bool hasFans;
        std::optional<std::string> caption;
    };
    // Only what was measured: no fan reading says nothing of whether there is a fan, and no
    // thermal zone gives no state.
    const std::vector<Case> cases{
        {ThermalLevel::nominal, {{.id = 0, .rpm = 1200.7}}, true, "State: Nominal  \u2022  Fan 1200 rpm"},
        {ThermalLevel::nominal, {}, false, "State: Nominal"},
        {ThermalLevel::nominal, {}, true, "State: Nominal"},
        {ThermalLevel::nominal, {{.id = 0, .rpm = 0}}, false, "State: Nominal  \u2022  Fan 0 rpm"},
        {std::nullopt, {{.id = 0, .rpm = 2900}}, true, "Fan 2900 rpm"},
        {std::nullopt, {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SystemSnapshot s = machine();
        s.thermal.state = c.state;
        s.thermal.fans = c.fans;
        s.thermal.hasFans = c.hasFans;
        // The processor temperature from machine() is still there, so the thermal tile has a value
        // even in the last case and only its caption is missing.
        EXPECT_EQ(OverviewPresenter::tiles(s)[5].caption, c.caption) << c.caption.value_or("none");
    }
}

TEST(OverviewTiles, BatteryTileOnlyWithABattery) {
    SystemSnapshot s = machine();
    // The percentages here run from 0 to 100, unlike the processor's usage, which is a fraction.
    // The tile's progress is a fraction again, so 83 has to become 0.83.
    s.battery = {.isPresent = true, .percent = 83, .state = BatterySnapshot::State::charging, .healthPercent = 91};
    auto tiles = OverviewPresenter::tiles(s);
    // Stops the test before position 6 is read from a list that might be shorter. This seventh
    // tile is also why the layout tests try both 6 and 7.
    ASSERT_EQ(tiles.size(), 7u);
    EXPECT_EQ(tiles[6].title, "Battery");
    EXPECT_EQ(tiles[6].value, "83%");
    EXPECT_EQ(tiles[6].caption, "Charging  \u2022  health 91%");
    EXPECT_DOUBLE_EQ(*tiles[6].progress, 0.83);

    // Without a health figure the separator goes too, and the state stands alone.
    s.battery.healthPercent.reset();
    s.battery.state = BatterySnapshot::State::discharging;
    EXPECT_EQ(OverviewPresenter::tiles(s)[6].caption, "On Battery");
}

TEST(OverviewApps, LargestMemoryFirstStableAndCut) {
    SystemSnapshot s;
    const auto app = [](std::string key, uint64_t memory, double cpu) {
        return ApplicationSnapshot{.key = key, .name = key, .cpu = cpu, .memory = memory};
    };
    // a, c and e have equal memory and different places in the list, so a sort that is not stable
    // could swap them. b also leads in processor use, but d follows it with none, which shows that
    // memory decides.
    s.applications = {app("a", 100 << 20, 0.05), app("b", 400 << 20, 1.5), app("c", 100 << 20, 0), app("d", 200 << 20, 0),
                      app("e", 100 << 20, 0)};
    const Apps all = apps(s, 10);
    std::vector<std::string> keys;
    for (const auto& c : all.cells) keys.push_back(c.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "d", "a", "c", "e"})); // equal memory keeps the snapshot's order
    EXPECT_FALSE(all.collecting);
    EXPECT_EQ(all.cells[0].value, "400 MB");
    EXPECT_EQ(all.cells[0].detail, "150%");
    // Fractions are of the largest application: d has 200 MB against b's 400 MB, hence 0.5.
    EXPECT_DOUBLE_EQ(all.cells[1].fraction, 0.5);

    // The cut comes after the sort. Cutting first would keep a and b and lose d, the second
    // largest.
    const Apps two = apps(s, 2);
    ASSERT_EQ(two.cells.size(), 2u);
    EXPECT_EQ(two.cells[1].key, "d");

    // An empty application list means that nothing has been collected yet, not that nothing runs.
    EXPECT_TRUE(apps(SystemSnapshot{}, 10).collecting);
    s.applications = {app("idle", 0, 0), app("idle2", 0, 0)};
    const Apps idle = apps(s, 10);
    EXPECT_EQ(idle.cells[0].fraction, 0); // the largest of 0 divides by 1
}

TEST(OverviewApps, GridOfCells) {
    struct Case {
        double width, height;
        int columns, rows;
    };
    // Even a space too small for one cell gives 1 by 1, so the capacity never falls to 0 in these
    // cases.
    for (const auto& c : std::vector<Case>{{1000, 200, 3, 3}, {935, 120, 3, 2}, {600, 60, 1, 1}, {100, 10, 1, 1}}) {
        const AppGrid g = appGrid(c.width, c.height);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_EQ(g.rowsThatFit, c.rows) << c.height;
        EXPECT_EQ(g.capacity, static_cast<size_t>(c.columns * c.rows));
    }
    const AppGrid g = appGrid(1000, 200);
    // 12 cells in 3 columns make 4 rows with 3 gaps of 12 between them: (200 - 36) / 4 = 41. The
    // rows come from the number of cells passed in, not from the 3 rows that fit.
    EXPECT_DOUBLE_EQ(appRowHeight(g, 200, 12), (200 - 36) / 4.0);
    EXPECT_DOUBLE_EQ(appRowHeight(g, 200, 2), 72); // one row used, capped
    // No cells are treated like one row, which keeps the division away from 0.
    EXPECT_DOUBLE_EQ(appRowHeight(g, 200, 0), 72);
}

// One bad category is enough, wherever it stands in the list. Unknown does not count against the
// machine, and an empty list reads as normal.
TEST(OverviewStatus, WorstCategoryNamesThePill) {
    using S = HealthCategory::Status;
    const auto with = [](std::vector<S> statuses) {
        std::vector<HealthCategory> health;
        for (S s : statuses) health.push_back({.id = "x", .status = s});
        return overallStatus(health);
    };
    EXPECT_EQ(with({}), (Status{"All Systems Normal", Hues::good}));
    EXPECT_EQ(with({S::unknown, S::good}), (Status{"All Systems Normal", Hues::good}));
    EXPECT_EQ(with({S::good, S::elevated, S::unknown}), (Status{"Attention Needed", Hues::elevated}));
    EXPECT_EQ(with({S::elevated, S::high, S::good}), (Status{"Action Recommended", Hues::high}));
}

TEST(OverviewStatus, DetailListsHighThenElevatedInTheEvaluatorsOrder) {
    using S = HealthCategory::Status;
    const std::vector<HealthCategory> health{
        {.id = "cpu", .name = "CPU", .status = S::elevated, .label = "Elevated", .destination = "cpu"},
        {.id = "memory", .name = "Memory", .status = S::good, .destination = "memory"},
        {.id = "storage", .name = "Storage", .status = S::high, .label = "Low Space", .evidence = {"One.", "Two."},
         .destination = "storage"},
        {.id = "thermal", .name = "Thermals", .status = S::unknown, .destination = "thermal"},
        {.id = "background", .name = "Background", .status = S::elevated, .destination = "nowhere"},
        {.id = "battery", .name = "Battery", .status = S::high, .destination = "battery"},
    };
    // Good and unknown categories get no row. The high ones come first, storage then battery, and
    // the elevated ones follow, cpu then background, each group in the order given.
    const StatusDetail d = statusDetail(health);
    EXPECT_EQ(d.heading, "What needs attention");
    EXPECT_EQ(d.note, std::nullopt);
    std::vector<std::string> ids;
    for (const auto& r : d.rows) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"storage", "battery", "cpu", "background"}));
    EXPECT_EQ(d.rows[0].evidence, (std::vector<std::string>{"One.", "Two."}));
    EXPECT_EQ(d.rows[0].hue, Hues::high);
    EXPECT_EQ(d.rows[2].hue, Hues::elevated);
    EXPECT_EQ(d.rows[0].destination, Page::storage);
    EXPECT_EQ(d.rows[3].destination, std::nullopt); // no page: the row only closes the popup

    // The calm note names five areas although only two categories are passed in. Of these,
    // thermals are named only when a thermal category was graded good.
    const StatusDetail calm = statusDetail({{.id = "thermal", .status = S::good}, {.id = "cpu", .status = S::good}});
    EXPECT_EQ(calm.heading, "All systems normal");
    EXPECT_EQ(calm.note, "CPU, memory, storage, thermals and background activity are all within normal range.");
    EXPECT_TRUE(calm.rows.empty());
    // Thermals nothing graded (no thermal zone) are not claimed normal.
    const std::vector<std::vector<HealthCategory>> ungraded{
        {{.id = "thermal", .status = S::unknown}, {.id = "cpu", .status = S::good}}, {{.id = "cpu", .status = S::good}}};
    for (const auto& health : ungraded)
        EXPECT_EQ(statusDetail(health).note, "CPU, memory, storage and background activity are all within normal range.");
}

TEST(OverviewBell, CountSymbolAndRows) {
    const Bell none = bell({});
    EXPECT_EQ(none.symbol, "bell");
    EXPECT_EQ(none.hue, Hue::secondary);
    EXPECT_EQ(none.badge, "");
    EXPECT_EQ(none.note, "Nothing notable right now.");
    EXPECT_EQ(none.accessibleLabel, "Insights, 0 notifications");

    // Identical notes at first, with two levels changed afterwards, so the three hues checked
    // below can only come from the levels.
    std::vector<Insight> many(1234, Insight{.id = "i", .level = Insight::Level::info});
    many[0].level = Insight::Level::warning;
    many[1].level = Insight::Level::notice;
    const Bell full = bell(many);
    // The bell itself has the accent hue even with a warning in the list. Severity shows in the
    // rows alone.
    EXPECT_EQ(full.symbol, "bell.fill");
    EXPECT_EQ(full.hue, Hues::accent);
    EXPECT_EQ(full.badge, "1234"); // the whole number, never abbreviated
    EXPECT_EQ(full.note, std::nullopt);
    EXPECT_EQ(full.rows[0].hue, Hues::high);
    EXPECT_EQ(full.rows[1].hue, Hues::elevated);
    EXPECT_EQ(full.rows[2].hue, Hue::secondary);
}

TEST(OverviewFooter, MachineLines) {
    const Footer f = footer(machine(), {.osName = "Debian GNU/Linux 12 (bookworm)", .portable = true});
    EXPECT_EQ(f.machineSymbol, "laptopcomputer");
    EXPECT_EQ(f.model, "ThinkPad X1 Carbon Gen 11");
    // 12 is the logical core count, not the "8P + 4E" of the tile.
    EXPECT_EQ(f.detail, "Apple M2 Pro  \u2022  12 cores  \u2022  16.0 GB");
    EXPECT_EQ(f.os, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(f.uptime, "Up 3d 5h");
    // Leaving out portable gives the desktop symbol, although the model name is that of a laptop:
    // the name plays no part in the choice.
    EXPECT_EQ(footer(machine(), {.osName = "Linux"}).machineSymbol, "desktopcomputer");
}
