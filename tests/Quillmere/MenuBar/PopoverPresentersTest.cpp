/*
 * Checks what the popover's overview, applications and developer tabs show, by calling their
 * presenters with hand-made data and comparing the returned rows. The overview tests start from
 * desktop(), change the fields under test and present the snapshot again, often with empty
 * histories and insights. Rows are addressed by index, and the titles are compared as a list
 * because a missing area moves the rows after it. No widgets are created, so texts, fractions,
 * hues and limits are tested without drawing.
 */
#include <gtest/gtest.h>

#include "MenuBar/PopoverAppsPresenter.h"
#include "MenuBar/PopoverDevPresenter.h"
#include "MenuBar/PopoverOverviewPresenter.h"

using namespace quillmere;

namespace {

// The base machine of the overview tests: 4 of 16 GB memory used, a root volume with 250 of 1000
// bytes available, and no battery or GPU reading. It relies on empty() filling in the CPU, which
// is dereferenced here, and a GPU name, without which the GPU row would be missing.
SystemSnapshot desktop() {
    SystemSnapshot s = SystemSnapshot::empty(1'800'000'000);
    s.cpu->usage = 0.42;
    s.memory = {.total = 16ull << 30, .used = 4ull << 30, .swapUsed = 0, .availablePercent = 70};
    s.disk.volumes = {{.name = "Startup Disk", .mountPoint = "/", .total = 1000, .available = 250, .isRoot = true}};
    s.thermal.cpuTemperature = 55;
    s.thermal.gpuTemperature = 90; // the row shows the CPU's whatever the tray shows
    return s;
}

// The values rise by one from the given start, so a point's value tells its position: seconds(300)
// runs from 1 to 300.
std::vector<TimedValue> seconds(int count, double value = 1) {
    std::vector<TimedValue> points;
    for (int i = 0; i < count; ++i) points.push_back({.time = static_cast<double>(i), .value = value + i});
    return points;
}

// Returns the titles in row order, so one comparison covers which rows exist and where they stand.
std::vector<std::string> titles(const PopoverOverviewPresenter::View& view) {
    std::vector<std::string> out;
    for (const auto& r : view.rows) out.push_back(r.title);
    return out;
}

ApplicationSnapshot app(const std::string& key, uint64_t memory, double cpu) {
    return {.key = key, .name = "App " + key, .cpu = cpu, .memory = memory};
}

std::vector<std::string> keys(const std::vector<PopoverAppsPresenter::AppRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.key);
    return out;
}

} // namespace

TEST(PopoverOverview, RowsOfADesktopWithoutBattery) {
    const auto view = PopoverOverviewPresenter::present(desktop(), {}, {});
    EXPECT_EQ(titles(view), (std::vector<std::string>{"CPU", "Memory", "GPU", "Network", "Disk", "Temperature"}));
    const auto& r = view.rows;
    EXPECT_EQ(r[0].value, "42%");
    EXPECT_EQ(r[1].value, "4.00 GB of 16.0 GB");
    EXPECT_DOUBLE_EQ(*r[1].fraction, 0.25);
    // No GPU reading: the word, no bar, and a line scaled to its own values.
    EXPECT_EQ(r[2].value, "Unavailable");
    // No fraction means no bar, which differs from a fraction of 0, an empty bar.
    EXPECT_FALSE(r[2].fraction);
    EXPECT_FALSE(r[2].ceiling);
    EXPECT_FALSE(r[3].fraction);
    // Without a used figure, use is total minus available: (1000 - 250) / 1000.
    EXPECT_DOUBLE_EQ(*r[4].fraction, 0.75);
    // Blocks reserved for root are neither used nor available, as df counts them.
    auto reserved = desktop();
    // With a used figure the share is used / (used + available) = 500 / 750; the remaining 250 of
    // the 1000 bytes are left out of the divisor.
    reserved.disk.volumes[0].usedSpace = 500;
    EXPECT_DOUBLE_EQ(*PopoverOverviewPresenter::present(reserved, {}, {}).rows[4].fraction, 500.0 / 750);
    EXPECT_EQ(r[5].value, "55 °C");
    EXPECT_EQ(r[5].page, Page::thermal);
    // Pressure is the complement of the available share: 100 - 70.
    EXPECT_EQ(view.pressure->percent, 30);
    EXPECT_EQ(view.pressure->swap, "Swap 0 B");
    EXPECT_TRUE(view.insights.empty());
}

// Readings that failed are the word, with no bar and no pressure line, never 0%.
TEST(PopoverOverview, ProcessorAndMemoryThatCouldNotBeRead) {
    SystemSnapshot s = desktop();
    s.cpu.reset();
    s.memory.reset();
    const auto view = PopoverOverviewPresenter::present(s, {}, {});
    for (size_t i : {0u, 1u}) {
        EXPECT_EQ(view.rows[i].value, "Unavailable") << view.rows[i].title;
        EXPECT_FALSE(view.rows[i].fraction) << view.rows[i].title;
    }
    // The pressure line is built from the memory reading, so it goes when that goes.
    EXPECT_FALSE(view.pressure);
}

TEST(PopoverOverview, BatteryRowAndValuesBeforeTheFirstSample) {
    SystemSnapshot s = desktop();
    // The battery row is placed before the temperature, which moves from index 5 to 6.
    s.battery = {.isPresent = true, .percent = 64, .state = BatterySnapshot::State::discharging};
    s.gpu.utilization = 0.07;
    // Rates count in thousands, so 1500 is 1.5 KB/s, while memory sizes count in powers of 1024.
    // The write rate is left unset and shows as 0 B/s.
    s.network = {.inRate = 1500, .outRate = 20};
    s.disk.readBytesPerSec = 2'000'000;
    const auto view = PopoverOverviewPresenter::present(s, {}, {});
    EXPECT_EQ(titles(view), (std::vector<std::string>{"CPU", "Memory", "GPU", "Network", "Disk", "Battery", "Temperature"}));
    EXPECT_EQ(view.rows[2].value, "7%");
    // With a reading, the line gets a fixed top of 1, so 7% is drawn low rather than stretched to
    // the full height.
    EXPECT_EQ(view.rows[2].ceiling, 1.0);
    EXPECT_EQ(view.rows[3].value, "↓ 1.5 KB/s  ↑ 20 B/s");
    EXPECT_EQ(view.rows[4].value, "R 2.0 MB/s  W 0 B/s");
    EXPECT_EQ(view.rows[5].value, "64% · On Battery");
    EXPECT_DOUBLE_EQ(*view.rows[5].fraction, 0.64);

    // The placeholder snapshot: zero usage, no readings, no startup volume (so no disk bar).
    const auto empty = PopoverOverviewPresenter::present(SystemSnapshot::empty(0), {}, {});
    EXPECT_EQ(empty.rows[0].value, "0%");
    EXPECT_EQ(empty.rows[1].fraction, 0.0);
    EXPECT_FALSE(empty.rows[4].fraction);
    EXPECT_EQ(titles(empty), (std::vector<std::string>{"CPU", "Memory", "GPU", "Network", "Disk"})) << "no heat measured yet";
}

// As a missing battery gets no row, so do a missing graphics card and a machine where nothing
// measures heat; a sensor area that exists keeps its row even without a CPU figure.
TEST(PopoverOverview, AreasTheMachineLacksGetNoRow) {
    SystemSnapshot s = desktop();
    // The GPU's name decides whether the row exists; a missing utilization alone only makes the
    // value "Unavailable".
    s.gpu.name.reset();
    s.thermal = {};
    EXPECT_EQ(titles(PopoverOverviewPresenter::present(s, {}, {})), (std::vector<std::string>{"CPU", "Memory", "Network", "Disk"}));
    // A thermal state without any temperature is enough to bring the row back.
    s.thermal.state = ThermalLevel::nominal;
    const auto view = PopoverOverviewPresenter::present(s, {}, {});
    ASSERT_EQ(titles(view).back(), "Temperature");
    EXPECT_EQ(view.rows.back().value, "Unavailable");
}

TEST(PopoverOverview, SparklinesDrawTheNewestFortyPointsAndMemoryAsAShare) {
    const auto cpu = seconds(300);
    // Starts at 4 GB in bytes, so the first point over the 16 GB total is 0.25.
    const auto memory = seconds(3, 4ull << 30);
    const auto one = seconds(1);
    const auto view = PopoverOverviewPresenter::present(desktop(), {.cpu = cpu, .memUsed = memory, .gpu = one}, {});
    ASSERT_EQ(view.rows[0].series.size(), 40u);
    // Forty of 300 points remain: 300 - 40 + 1 = 261 is the oldest drawn, and the newest stays
    // last.
    EXPECT_EQ(view.rows[0].series.front(), 261);
    EXPECT_EQ(view.rows[0].series.back(), 300);
    EXPECT_DOUBLE_EQ(view.rows[1].series.front(), 0.25);
    EXPECT_EQ(view.rows[2].series.size(), 1u);
    EXPECT_TRUE(view.rows[3].series.empty());

    // A machine that reports no memory total divides by 1, not by 0.
    SystemSnapshot noTotal = desktop();
    // With a divisor of 1 the point keeps its byte value.
    noTotal.memory->total = 0;
    EXPECT_DOUBLE_EQ(PopoverOverviewPresenter::present(noTotal, {.memUsed = memory}, {}).rows[1].series[0], 4ull << 30);
}

TEST(PopoverOverview, AtMostThreeInsightsColouredByLevel) {
    std::vector<Insight> insights;
    // The fourth insight is another warning. It is dropped although it outranks the notice and
    // info before it, since the first three are taken in the given order and not sorted by level.
    for (auto level : {Insight::Level::warning, Insight::Level::notice, Insight::Level::info, Insight::Level::warning,
                       Insight::Level::info})
        insights.push_back({.id = std::to_string(insights.size()), .level = level, .symbol = "flame",
                            .title = "Title " + std::to_string(insights.size()), .evidence = "Because."});
    const auto view = PopoverOverviewPresenter::present(desktop(), {}, insights);
    ASSERT_EQ(view.insights.size(), 3u);
    EXPECT_EQ(view.insights[0].title, "Title 0");
    EXPECT_EQ(view.insights[0].hue, Hues::high);
    EXPECT_EQ(view.insights[1].hue, Hues::elevated);
    EXPECT_EQ(view.insights[2].hue, Hue::secondary);
}

TEST(PopoverApps, TopSixLargestFirstWithStableTies) {
    // Eight applications for six places: f and h are last on both measures and drop out. The three
    // at 300 bytes and the three at 0.5 CPU show whether sorting keeps equal entries in order.
    std::vector<ApplicationSnapshot> apps{app("a", 100, 0.1), app("b", 300, 0.5), app("c", 300, 0.1),
                                          app("d", 50, 2.0),  app("e", 300, 0.5), app("f", 10, 0.0),
                                          app("g", 200, 0.5), app("h", 5, 0.0)};
    const auto view = PopoverAppsPresenter::present(apps);
    // Equal memory (b, c, e) and equal CPU (b, e, g; a, c) keep the snapshot's order.
    EXPECT_EQ(keys(view.memory), (std::vector<std::string>{"b", "c", "e", "g", "a", "d"}));
    EXPECT_EQ(keys(view.cpu), (std::vector<std::string>{"d", "b", "e", "g", "a", "c"}));
    // Bars are relative to the largest entry of their own list: 200 / 300 for g by memory, and 0.5
    // / 2.0 = 0.25 for b by CPU.
    EXPECT_DOUBLE_EQ(view.memory[3].fraction, 200.0 / 300.0);
    EXPECT_EQ(view.memory[0].value, "300 B");
    EXPECT_DOUBLE_EQ(view.cpu[1].fraction, 0.25);
    // CPU use may exceed 1, and the text is not capped at 100%.
    EXPECT_EQ(view.cpu[0].value, "200%");
    EXPECT_EQ(view.memory[0].hue, Hues::memory);
    EXPECT_EQ(view.cpu[0].hue, Hues::cpu);
    EXPECT_FALSE(view.collecting);
}

TEST(PopoverApps, FewIdleOrNoApplications) {
    // Every CPU at 0: the divisor is 0.01, so the bars are empty rather than undefined.
    const auto idle = PopoverAppsPresenter::present({app("a", 0, 0), app("b", 0, 0)});
    EXPECT_EQ(keys(idle.memory), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(keys(idle.cpu), (std::vector<std::string>{"a", "b"}));
    for (const auto& r : idle.cpu) EXPECT_EQ(r.fraction, 0);
    // Memory bars must also be 0, not undefined, when the largest entry is 0.
    for (const auto& r : idle.memory) EXPECT_EQ(r.fraction, 0);

    const auto none = PopoverAppsPresenter::present({});
    EXPECT_TRUE(none.memory.empty());
    EXPECT_TRUE(none.cpu.empty());
    // An empty application list counts as still collecting; idle applications do not.
    EXPECT_TRUE(none.collecting);
}

TEST(PopoverDev, ServersAndRuntimes) {
    std::vector<DevServer> servers;
    // Ten servers exceed the limit of eight, so the last one shown has pid 107. 3 << 19 bytes is
    // 1.5 times 1 << 20.
    for (int i = 0; i < 10; ++i)
        servers.push_back({.pid = 100 + i, .name = "web " + std::to_string(i), .kind = "node", .memory = 3ull << 19}); // 1.5 MB
    servers[0].ports = {3000, 3001};
    servers[1].isIdle = true;
    // The first runtime's own memory is set to 1 byte to show that the model memory is displayed
    // when known. The second has none, so its process memory of 250 MB is used.
    std::vector<AIWorkload> workloads{
        {.pid = 7, .runtime = "Ollama", .models = {"llama3", "phi3"}, .modelMemory = 4ull << 30, .memory = 1},
        {.pid = 8, .runtime = "llama.cpp", .memory = 250ull << 20}};
    const auto view = PopoverDevPresenter::present(servers, workloads);
    EXPECT_FALSE(view.nothingRunning);
    ASSERT_EQ(view.servers.size(), 8u);
    EXPECT_EQ(view.servers[0].detail, "node · :3000, :3001");
    EXPECT_EQ(view.servers[1].detail, "node");
    EXPECT_TRUE(view.servers[1].idle);
    EXPECT_FALSE(view.servers[0].idle);
    EXPECT_EQ(view.servers[7].pid, 107);
    EXPECT_EQ(view.servers[0].memory, "1.50 MB");
    ASSERT_EQ(view.workloads.size(), 2u);
    EXPECT_EQ(view.workloads[0].models, "llama3, phi3");
    EXPECT_EQ(view.workloads[0].memory, "4.00 GB");
    EXPECT_EQ(view.workloads[1].models, "No model loaded");
    EXPECT_EQ(view.workloads[1].memory, "250 MB");

    EXPECT_TRUE(PopoverDevPresenter::present({}, {}).nothingRunning);
    // One non-empty list is enough for the tab not to say that nothing is running.
    const auto serversOnly = PopoverDevPresenter::present({servers[0]}, {});
    EXPECT_FALSE(serversOnly.nothingRunning);
    EXPECT_TRUE(serversOnly.workloads.empty());
}
