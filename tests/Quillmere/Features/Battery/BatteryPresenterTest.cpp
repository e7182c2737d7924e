/*
 * Checks how a battery snapshot becomes the text, colours and rows of the battery page. present()
 * takes the snapshot, the live charge points and the figures from the history; without a battery
 * it returns the empty state alone, whatever the other two hold. Most tests build a battery by
 * hand through withBattery() and look at one part of the view. The last test instead runs
 * BatteryCollector on directory trees and passes its result on, which covers the two together.
 */
#include <gtest/gtest.h>

#include "Collectors/BatteryCollector.h"
#include "Features/Battery/BatteryPresenter.h"
#include "support/Snapshots.h"

using namespace quillmere;
using namespace quillmere::BatteryPresenter;
using State = BatterySnapshot::State;

namespace {

// The collector test reads its laptop and desktop trees from below this directory.
const std::string kHardware = std::string(QUILLMERE_FIXTURES) + "/hardware";

// Sets isPresent for every case, so a case lists just the fields it is about. The battery is taken
// by value, which leaves the case's own copy unchanged.
SystemSnapshot withBattery(BatterySnapshot battery) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    battery.isPresent = true;
    s.battery = battery;
    return s;
}

// A missing label comes back as "(no ...)" instead of stopping the test, so the failed comparison
// names the label that was not found.
std::string value(const std::vector<MetricParts::Stat>& stats, const std::string& label) {
    for (const auto& s : stats)
        if (s.label == label) return s.value;
    return "(no " + label + ")";
}

// Keeps the order of the stats, so a comparison covers their sequence as well as their presence.
std::vector<std::string> labels(const std::vector<MetricParts::Stat>& stats) {
    std::vector<std::string> out;
    for (const auto& s : stats) out.push_back(s.label);
    return out;
}

} // namespace

TEST(BatteryPresenter, NoBatteryShowsTheEmptyStateAlone) {
    // A live point and a typical drain are passed in on purpose. Because the whole view is
    // compared, neither may leave a trace beside the empty state.
    const auto view = present(test::snapshotAt(test::kMay1, 2), {{1, 50}}, {.typicalDrainPerHour = 8});
    const View expected{.empty = MetricParts::Absence{"No battery", "battery.0percent",
                                                      "This computer is running on AC power without an internal battery."}};
    EXPECT_EQ(view, expected);
}

TEST(BatteryPresenter, ChargeFigureCaptionAndColour) {
    struct Case {
        std::string name;
        BatterySnapshot battery;
        std::string caption;
        std::optional<Hue> hue; // none: the primary colour
    };
    // Time is worded "to full" while charging and "remaining" otherwise, and 95 minutes become 1h
    // 35m while 41 stay in minutes. The warning colour needs both a charge of 20 or less and no
    // AC: 20 % on AC and 21 % on battery each miss one condition and keep the primary colour.
    const std::vector<Case> cases = {
        {"charging with 95 min known", {.percent = 60, .state = State::charging, .onAC = true, .minutesRemaining = 95},
         "Charging \u00B7 1h 35m to full", std::nullopt},
        {"20 % on battery", {.percent = 20, .state = State::discharging, .onAC = false, .minutesRemaining = 41},
         "On Battery \u00B7 41 min remaining", Hues::high},
        {"20 % on AC", {.percent = 20, .state = State::acNotCharging, .onAC = true, .minutesRemaining = 50},
         "Not Charging \u00B7 50 min remaining", std::nullopt},
        {"21 % on battery", {.percent = 21, .state = State::discharging, .onAC = false}, "On Battery", std::nullopt},
        {"charged, no estimate", {.percent = 100, .state = State::charged, .onAC = true}, "Charged", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto view = present(withBattery(c.battery), {}, {});
        EXPECT_EQ(view.charge.value, std::to_string(c.battery.percent) + "%") << c.name;
        EXPECT_EQ(view.charge.caption, c.caption) << c.name;
        EXPECT_EQ(view.charge.hue, c.hue) << c.name;
        EXPECT_FALSE(view.empty) << c.name;
    }
}

TEST(BatteryPresenter, PowerFigures) {
    struct Case {
        std::string name;
        BatterySnapshot battery;
        std::string adapter, system, battery_;
    };
    // Without a known wattage the adapter's text falls back on onAC, giving "Connected" or "Not
    // connected". Battery power is shown by its size alone, so -12.3 reads 12.3 W, and -0.25 drops
    // to the smaller unit as 250 mW.
    const std::vector<Case> cases = {
        {"adapter wattage known", {.onAC = true, .batteryPowerW = 17.7, .adapterWatts = 65}, "65 W", "Unavailable", "17.7 W"},
        {"adapter unknown, on AC", {.onAC = true}, "Connected", "Unavailable", "Unavailable"},
        {"discharging: the sign is dropped", {.onAC = false, .batteryPowerW = -12.3, .systemPowerW = 12.3}, "Not connected", "12.3 W",
         "12.3 W"},
        {"small draw in milliwatts", {.onAC = false, .batteryPowerW = -0.25}, "Not connected", "Unavailable", "250 mW"},
    };
    for (const auto& c : cases) {
        // The history does hold 12 Wh here, so the test shows that the figure stays "Unavailable"
        // even when there is a number to print.
        const auto view = present(withBattery(c.battery), {}, {.today = {.energyWh = 12}});
        EXPECT_EQ(labels(view.power), (std::vector<std::string>{"Power adapter", "System power", "Battery power", "Today's energy"}));
        EXPECT_EQ(value(view.power, "Power adapter"), c.adapter) << c.name;
        EXPECT_EQ(value(view.power, "System power"), c.system) << c.name;
        EXPECT_EQ(value(view.power, "Battery power"), c.battery_) << c.name;
        EXPECT_EQ(value(view.power, "Today's energy"), "Unavailable") << c.name << ": no per-process energy, never 0.0 Wh";
    }
}

TEST(BatteryPresenter, DrainNoteNeedsDischargingAPointAndATypicalDrain) {
    struct Case {
        std::string name;
        State state;
        std::vector<TimedValue> points;
        std::optional<double> typical;
        std::optional<std::string> note;
    };
    // Each case after the first takes away one of the three conditions, and each alone is enough
    // to remove the note. In the first, 7.24 is rounded to 7.2, and the 79 agrees both with the
    // battery's own percent and with the last point, 79.6, cut to a whole number; rounding that
    // point would give 80.
    const std::vector<Case> cases = {
        {"all three", State::discharging, {{1, 80}, {3, 79.6}}, 7.24,
         "Typical drain over the past week: 7.2% per hour (now at 79%)."},
        {"charging", State::charging, {{1, 80}}, 7.25, std::nullopt},
        {"no live point", State::discharging, {}, 7.25, std::nullopt},
        {"no typical drain", State::discharging, {{1, 80}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto view = present(withBattery({.percent = 79, .state = c.state, .onAC = false}), c.points,
                                  {.typicalDrainPerHour = c.typical});
        EXPECT_EQ(view.drainNote, c.note) << c.name;
    }
}

TEST(BatteryPresenter, HealthItemsInOrderWithUnknownsUnavailable) {
    // The battery is present but nothing else about it is known. Every item must still be listed,
    // so the page keeps its shape when a machine reports little.
    const auto unknown = present(withBattery({}), {}, {});
    std::vector<MetricParts::Stat> expected;
    for (const char* label : {"Maximum capacity", "Condition", "Cycle count", "Design capacity", "Full-charge capacity",
                              "Temperature", "Voltage", "Current"})
        expected.push_back({label, "Unavailable", {}});
    EXPECT_EQ(unknown.health, expected);

    // Temperature is rounded to whole degrees (31.4 to 31) and voltage to two places (12.346 to
    // 12.35). The current keeps its sign, unlike the battery power in the figures above.
    const auto known = present(withBattery({.cycleCount = 412, .healthPercent = 91, .healthCondition = "Good",
                                            .designCapacitymAh = 5000, .fullChargeCapacitymAh = 4550, .temperatureC = 31.4,
                                            .voltage = 12.346, .amperage = -1.5}),
                               {}, {});
    std::vector<std::string> values;
    for (const auto& s : known.health) values.push_back(s.value);
    EXPECT_EQ(values, (std::vector<std::string>{"91%", "Good", "412", "5000 mAh", "4550 mAh", "31 \u00B0C", "12.35 V", "-1.50 A"}));
}

TEST(BatteryPresenter, EnergyRowsAboveFiveMilliwattsLargestFirst) {
    SystemSnapshot s = withBattery({.state = State::discharging, .onAC = false});
    // Starts from an application with no CPU use, so power is the one figure that can decide its
    // place.
    auto app = [](const std::string& key, std::optional<double> watts) {
        auto a = test::appWith(key, 0);
        a.powerW = watts;
        return a;
    };
    // 0.005 W lies exactly on the limit and is left out, as is the application without a figure;
    // 0.0051 W passes. With the eight added next, nine qualify, and "tiny" is the one the cut
    // removes.
    s.applications = {app("exactly", 0.005), app("none", std::nullopt), app("tiny", 0.0051)};
    // These run upwards from 1 W to 8 W, the reverse of the order expected, so the rows come out
    // right only if they are sorted.
    for (int i = 0; i < 8; ++i) s.applications.push_back(app("w" + std::to_string(i), 1.0 + i));
    const auto view = present(s, {}, {});
    ASSERT_EQ(view.apps.size(), 8u) << "nine qualify, eight are shown";
    EXPECT_EQ(view.apps.front(), (MetricParts::AppRow{.key = "w7", .name = "App w7", .value = "8.00 W", .fraction = 1,
                                                      .hue = Hues::power}));
    EXPECT_EQ(view.apps.back().key, "w0");
    // Bars are measured against the largest application: w0 has 1 W against the 8 W of w7.
    EXPECT_DOUBLE_EQ(view.apps.back().fraction, 1.0 / 8);

    // The 0.004 W pair falls below the limit and disappears. The scale then rests on 0.006 W,
    // which is under its floor of 0.01 W, so the bars reach 0.006 / 0.01 = 0.6 instead of being
    // full.
    s.applications = {app("a", 0.004), app("b", 0.004)};
    s.applications.push_back(app("c", 0.006));
    s.applications.push_back(app("d", 0.006));
    const auto small = present(s, {}, {});
    ASSERT_EQ(small.apps.size(), 2u);
    EXPECT_EQ(small.apps[0].key, "c") << "equal power keeps the snapshot's order";
    EXPECT_DOUBLE_EQ(small.apps[0].fraction, 0.6) << "the scale is at least 0.01 W";

    s.applications.clear();
    EXPECT_TRUE(present(s, {}, {}).apps.empty());
}

TEST(BatteryPresenter, ChartLabelsWholePercents) {
    const auto c = chart();
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].series, "battery");
    EXPECT_EQ(c.yMax, 100);
    // The axis label cuts the fraction off: 57.9 reads 57%, where rounding would give 58%.
    EXPECT_EQ(c.label(57.9), "57%");
}

TEST(BatteryPresenter, FedByTheCollectorOnTheFixtureMachines) {
    const FsRoot laptop{kHardware + "/laptop"};
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    // The health is read first because read() takes it as an argument, and both calls get the same
    // root so that they describe one machine.
    s.battery = BatteryCollector::read(BatteryCollector::readHealth(laptop), laptop);
    const auto view = present(s, {}, {});
    EXPECT_FALSE(view.empty);
    // Leaving the hue out means the primary colour: the laptop is above 20 % and charging.
    EXPECT_EQ(view.charge, (MetricParts::Figure{.value = "54%", .caption = "Charging \u00B7 37 min to full"}));
    std::vector<std::string> power, health;
    for (const auto& i : view.power) power.push_back(i.value);
    for (const auto& i : view.health) health.push_back(i.value);
    EXPECT_EQ(power, (std::vector<std::string>{"65 W", "Unavailable", "17.7 W", "Unavailable"}));
    // The third value is the cycle count: a figure the collector does not supply reads
    // "Unavailable", not 0.
    EXPECT_EQ(health, (std::vector<std::string>{"96%", "Good", "Unavailable", "2090 mAh", "2000 mAh", "30 \u00B0C", "11.80 V",
                                                "1.50 A"}));

    const FsRoot desktop{kHardware + "/desktop"};
    // The same snapshot is used again, so the desktop's result has to replace the laptop's battery
    // completely for the empty state to appear.
    s.battery = BatteryCollector::read(BatteryCollector::readHealth(desktop), desktop);
    EXPECT_EQ(present(s, {}, {}), View{.empty = noBattery()});
}
