/*
 * Builds one fixed machine snapshot and checks the summary that TelemetryContext::make draws from
 * it, the JSON text of that summary and the way back through fromJSON. Every test starts from its
 * own copy of the snapshot, so it can change or clear readings without affecting the others.
 * Expected figures are written out by hand, which means a change to the fixture has to be carried
 * into the tests that read it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "Intelligence/TelemetryContext.h"

using namespace quillmere;

namespace {

constexpr uint64_t kGiB = 1073741824ull;

// The two applications pull in opposite directions: "a" uses more CPU, "b" more memory, so their
// order in the summary shows which figure ranks them. "b" has no power figure and the battery is
// left unset, which gives the tests absent values to look for.
SystemSnapshot machine() {
    SystemSnapshot s;
    s.timestamp = 1'780'000'000;
    s.macModel = "ThinkPad X1";
    s.cpu->usage = 0.25;
    s.memory = {.total = 16 * kGiB, .used = 6 * kGiB, .swapUsed = kGiB / 2, .pressure = MemoryPressure::warning};
    s.thermal = {.state = ThermalLevel::fair, .cpuTemperature = 61.5};
    s.applications = {
        {.key = "exe:a", .name = "a", .pids = {1, 2}, .cpu = 1.25, .memory = 512 * 1048576ull, .powerW = 3.5},
        {.key = "exe:b", .name = "b", .pids = {3}, .cpu = 0.5, .memory = kGiB},
    };
    s.devServers = {{.pid = 9, .kind = "Vite", .ports = {5173, 5174}, .activity = "active 2 min ago"}};
    return s;
}

// Returns the names in the order they stand in the text. This needs ordered_json: plain
// nlohmann::json sorts its keys itself and would hide an unsorted encoding.
std::vector<std::string> keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

} // namespace

TEST(TelemetryContext, FiguresAndLines) {
    const std::vector<Insight> insights{{.id = "swap", .title = "Linux is using 5.00 GB of swap", .evidence = "Swap means…"}};
    const auto c = TelemetryContext::make(machine(), insights, {"Low storage: 4 GB free"});
    EXPECT_EQ(c.mac, "ThinkPad X1");
    // Fractions become percentages, 0.25 to 25. The fallback of 0 makes a missing figure fail the
    // comparison instead of throwing.
    EXPECT_DOUBLE_EQ(c.cpuPercent.value_or(0), 25);
    EXPECT_DOUBLE_EQ(c.memoryUsedGB.value_or(0), 6);
    EXPECT_DOUBLE_EQ(c.swapGB.value_or(0), 0.5);
    EXPECT_EQ(c.memoryPressure, "Elevated");
    EXPECT_EQ(c.thermalState, "Fair");
    EXPECT_EQ(c.cpuTemperatureC, 61.5);
    EXPECT_FALSE(c.batteryPercent);
    EXPECT_EQ(c.devServers, std::vector<std::string>{"Vite :5173,5174 active 2 min ago"});
    EXPECT_EQ(c.insights, std::vector<std::string>{"Linux is using 5.00 GB of swap. Swap means…"});
    EXPECT_EQ(c.recentAlerts, std::vector<std::string>{"Low storage: 4 GB free"});
    ASSERT_EQ(c.topApps.size(), 2u);
    // "b" leads with 1024 MB against 512. CPU is a share of one core, so 1.25 for "a" becomes 125
    // and may pass 100.
    EXPECT_EQ(c.topApps[0], (TelemetryContext::App{.name = "b", .processes = 1, .cpuPercentOfCore = 50, .memoryMB = 1024}));
    EXPECT_EQ(c.topApps[1], (TelemetryContext::App{.name = "a", .processes = 2, .cpuPercentOfCore = 125, .memoryMB = 512,
                                                   .powerW = 3.5}));
}

TEST(TelemetryContext, TopTwelveByMemoryStable) {
    auto s = machine();
    s.applications.clear();
    // i % 5 gives five sizes with four applications each. The twelve kept are those of 4, 3 and 2
    // GiB, and equal sizes stay in insertion order: 4, 9, 14, 19 all hold 4 GiB.
    for (int i = 0; i < 20; ++i)
        s.applications.push_back({.key = "exe:" + std::to_string(i), .name = std::to_string(i),
                                  .memory = static_cast<uint64_t>(i % 5) * kGiB});
    std::vector<std::string> names;
    for (const auto& a : TelemetryContext::make(s, {}, {}).topApps) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"4", "9", "14", "19", "3", "8", "13", "18", "2", "7", "12", "17"}));
}

TEST(TelemetryContext, JSONKeysSortedAndAbsentValuesLeftOut) {
    auto s = machine();
    auto json = nlohmann::ordered_json::parse(TelemetryContext::make(s, {}, {}).json());
    EXPECT_EQ(keys(json), (std::vector<std::string>{"capturedAt", "cpuPercent", "cpuTemperatureC", "devServers",
                                                    "insights", "mac", "memoryPressure", "memoryTotalGB", "memoryUsedGB",
                                                    "recentAlerts", "swapGB", "thermalState", "topApps"}));
    EXPECT_EQ(json["capturedAt"], "2026-05-28T20:26:40Z");
    // An empty list is still written as an array, unlike an absent single value, whose key is
    // dropped.
    EXPECT_TRUE(json["insights"].is_array() && json["insights"].empty());
    EXPECT_EQ(keys(json["topApps"][0]), (std::vector<std::string>{"cpuPercentOfCore", "memoryMB", "name", "processes"}));
    EXPECT_EQ(keys(json["topApps"][1]),
              (std::vector<std::string>{"cpuPercentOfCore", "memoryMB", "name", "powerW", "processes"}));

    s.battery = {.isPresent = true, .percent = 81, .healthPercent = 92};
    json = nlohmann::ordered_json::parse(TelemetryContext::make(s, {}, {}).json());
    EXPECT_EQ(keys(json)[0], "batteryHealthPercent");
    EXPECT_EQ(keys(json)[1], "batteryPercent");
    EXPECT_EQ(json["batteryPercent"], 81);

    s.battery.healthPercent.reset();
    s.thermal.state.reset(); // no thermal zone: no state, rather than a nominal one
    json = nlohmann::ordered_json::parse(TelemetryContext::make(s, {}, {}).json());
    EXPECT_FALSE(json.contains("batteryHealthPercent"));
    EXPECT_FALSE(json.contains("thermalState"));
    EXPECT_EQ(TelemetryContext::fromJSON(json.dump())->thermalState, std::nullopt);
}

// One NaN or infinity anywhere, be it a machine figure, one application's or an optional reading,
// empties the whole text rather than only its own field.
TEST(TelemetryContext, NonFiniteFigureGivesEmptyObject) {
    auto usage = machine();
    usage.cpu->usage = std::nan("");
    auto appCPU = machine();
    appCPU.applications[1].cpu = INFINITY;
    auto temperature = machine();
    temperature.thermal.cpuTemperature = -INFINITY;
    for (const auto& s : {usage, appCPU, temperature}) EXPECT_EQ(TelemetryContext::make(s, {}, {}).json(), "{}");
}

TEST(TelemetryContext, RoundTripAndInvalidText) {
    auto s = machine();
    // Health is left unset so that the round trip covers an absent field as well as present ones.
    s.battery = {.isPresent = true, .percent = 50};
    const auto c = TelemetryContext::make(s, {}, {"x"});
    EXPECT_EQ(TelemetryContext::fromJSON(c.json()), c);
    // Well-formed JSON is not enough: an object lacking the other fields and a top-level array are
    // both refused.
    EXPECT_FALSE(TelemetryContext::fromJSON(R"({"mac":"x"})"));
    EXPECT_FALSE(TelemetryContext::fromJSON("[]"));

    // The byte 0xFF never occurs in UTF-8, and nlohmann's dump throws on it by default. The text
    // must carry U+FFFD, the bytes EF BF BD, in its place.
    s.applications[0].name = "bad\xff";
    const auto text = TelemetryContext::make(s, {}, {}).json();
    EXPECT_NE(text.find("bad\xef\xbf\xbd"), std::string::npos) << "invalid UTF-8 is replaced, not fatal";
}
