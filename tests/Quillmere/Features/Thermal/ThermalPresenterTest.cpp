/*
 * Checks how thermal snapshots become the texts, badges, fan blocks and sensor groups of a view.
 * Most tests build a ThermalSnapshot by hand, pass it to present() and compare fields of the
 * returned view, so no hardware is involved. The last test runs the whole path instead: a
 * ThermalCollector reads a fixture directory and its snapshot goes through present(). Temperature
 * texts depend on the global Formatters::temperatureUnit, which one test changes while it runs.
 */
#include <gtest/gtest.h>

#include "Collectors/ThermalCollector.h"
#include "Features/Thermal/ThermalPresenter.h"
#include "support/SettingsGuard.h"

using namespace quillmere;
using namespace quillmere::ThermalPresenter;
using G = SensorReading::Group;
using Status = HealthCategory::Status;

namespace {

// The std::string around the macro makes the + a string concatenation; two string literals could
// not be added.
const std::string kHardware = std::string(QUILLMERE_FIXTURES) + "/hardware";

// Keeps the order of the groups, so comparing the result checks sorting as well as content.
std::vector<std::string> keys(const std::vector<SensorGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.key);
    return out;
}

} // namespace

TEST(ThermalPresenter, BadgePerLevel) {
    struct Case {
        ThermalLevel level;
        Badge badge;
    };
    for (const auto& c : std::vector<Case>{{ThermalLevel::nominal, {"Nominal", Status::good}},
                                           {ThermalLevel::fair, {"Fair", Status::elevated}},
                                           {ThermalLevel::serious, {"Serious", Status::high}},
                                           {ThermalLevel::critical, {"Critical", Status::high}}})
        EXPECT_EQ(present({.state = c.level}).badge, c.badge) << c.badge.label;
    // A temperature alone gives no badge: the badge comes from the state, and the state is not
    // derived from how hot the CPU is.
    EXPECT_EQ(present({.cpuTemperature = 50}).badge, std::nullopt) << "no thermal zone: no state to claim";
}

TEST(ThermalPresenter, FiguresFollowTheTemperatureUnitAndSayWhatIsMissing) {
    // The test switches the global temperature unit below. Left at Fahrenheit, it would change the
    // Celsius strings that other tests in the same process expect.
    test::SettingsGuard guard;
    // 54.4 tells the order of conversion and rounding apart: 54.4 °C is 129.92 °F and shows as
    // 130, while rounding to 54 first would give 129.2 and show 129.
    const ThermalSnapshot t{.state = ThermalLevel::nominal, .cpuTemperature = 54.4, .hottest = 71};
    auto view = present(t);
    EXPECT_EQ(view.cpu, (MetricParts::Figure{"54 \u00B0C", "CPU average", Hues::thermal}));
    EXPECT_EQ(view.gpu, (MetricParts::Figure{"Unavailable", "GPU", Hues::gpu})) << "a card that reports no temperature";
    EXPECT_EQ(present(t, false).gpu, std::nullopt) << "no card at all: no GPU figure";
    EXPECT_EQ(view.stats, (std::vector<MetricParts::Stat>{{"Hottest sensor", "71 \u00B0C", {}}, {"System power", "Unavailable", {}}}));

    Formatters::temperatureUnit = TemperatureUnit::fahrenheit;
    view = present(t);
    EXPECT_EQ(view.cpu.value, "130 \u00B0F");
    EXPECT_EQ(chart().label(100), "212 \u00B0F") << "the chart's axis follows the unit too";
}

TEST(ThermalPresenter, FanSentenceOrOneBlockPerFan) {
    // Fans are known to exist but none delivered a reading, so the view has a sentence instead of
    // fan blocks.
    EXPECT_EQ(present({.hasFans = true}).fanSentence, "Fans are idle.");
    // Nothing tells a fanless machine from one whose fans Linux doesn't expose.
    EXPECT_EQ(present({.cpuTemperature = 40, .hasFans = false}).fanSentence, "No fan speeds are reported on this computer.");

    struct Case {
        std::string name;
        FanReading fan;
        std::optional<double> fraction;
        Hue hue;
    };
    // The fraction is (rpm - min) / (max - min): 3390 gives 2390 / 4000 = 0.5975, and 6100 gives
    // 1.275, which is held at 1. The hue changes exactly at 0.6 and 0.85, both limits belonging to
    // the higher step. Without a maximum above the minimum there is no fraction, which also avoids
    // dividing by zero, and the hue stays the accent.
    const std::vector<Case> cases = {
        {"at its minimum", {.rpm = 1000, .minRPM = 1000, .maxRPM = 5000}, 0.0, Hues::accent},
        {"just below 60 %", {.rpm = 3390, .minRPM = 1000, .maxRPM = 5000}, 0.5975, Hues::accent},
        {"at 60 %", {.rpm = 3400, .minRPM = 1000, .maxRPM = 5000}, 0.6, Hues::elevated},
        {"at 85 %", {.rpm = 4400, .minRPM = 1000, .maxRPM = 5000}, 0.85, Hues::high},
        {"above the maximum", {.rpm = 6100, .minRPM = 1000, .maxRPM = 5000}, 1.0, Hues::high},
        {"no range", {.rpm = 2000}, std::nullopt, Hues::accent},
        {"minimum not below maximum", {.rpm = 2000, .minRPM = 3000, .maxRPM = 3000}, std::nullopt, Hues::accent},
    };
    for (const auto& c : cases) {
        const auto view = present({.fans = {c.fan}, .hasFans = true});
        // Has to stop the test on failure, because the next lines index the first fan.
        ASSERT_EQ(view.fans.size(), 1u) << c.name;
        EXPECT_FALSE(view.fanSentence) << c.name;
        const Fan& f = view.fans[0];
        EXPECT_EQ(f.label, "Fan 1") << c.name << ": fan 0 is the first";
        // Presence is compared first, so that both optionals hold a value when they are
        // dereferenced below.
        ASSERT_EQ(f.fraction.has_value(), c.fraction.has_value()) << c.name;
        if (c.fraction) {
            EXPECT_NEAR(*f.fraction, *c.fraction, 1e-9) << c.name;
        }
        EXPECT_EQ(f.hue, c.hue) << c.name;
    }
    // The speed is cut, not rounded: 1899.9 shows as 1899.
    EXPECT_EQ(present({.fans = {{.id = 2, .rpm = 1899.9}}}).fans[0].speed, "1899 rpm");
}

TEST(ThermalPresenter, SensorGroupsInLabelOrderWithAverageAndMaximum) {
    // The CPU readings are spread between other groups, so grouping cannot rely on neighbours.
    // Their average is (40 + 50 + 60) / 3 = 50 and their maximum 60; the efficiency cores form a
    // group of their own and do not lower either.
    const ThermalSnapshot t{.sensors = {{"a", G::cpuEfficiency, 45},
                                        {"b", G::cpu, 40},
                                        {"c", G::ssd, 33},
                                        {"d", G::cpu, 50},
                                        {"e", G::battery, 30},
                                        {"f", G::cpu, 60}}};
    const auto view = present(t);
    EXPECT_FALSE(view.sensorsNote);
    // The key carries the sensor count, and its wording does not change for a single sensor.
    EXPECT_EQ(keys(view.sensors), (std::vector<std::string>{"Battery (1 sensors)", "CPU (3 sensors)", "CPU (E-cores) (1 sensors)",
                                                            "SSD (1 sensors)"}));
    EXPECT_EQ(view.sensors[1], (SensorGroup{"CPU", "CPU (3 sensors)", "avg 50 \u00B0C \u00B7 max 60 \u00B0C"}));

    // A thermal zone gives a state but no readable sensor: the area exists, one reading is missing.
    const auto none = present({.state = ThermalLevel::nominal});
    // A state alone is enough to keep the area from counting as absent; the note then explains the
    // empty sensor list.
    EXPECT_FALSE(none.absent);
    EXPECT_EQ(none.sensorsNote, "Temperature sensors aren't readable on this computer.");
    EXPECT_TRUE(none.sensors.empty());
}

TEST(ThermalPresenter, FedByTheCollectorOnTheFixtureMachines) {
    ThermalCollector desktop(FsRoot{kHardware + "/desktop"});
    // The state is an argument of read(), so the collector determines it before the sensors are
    // read into the snapshot.
    const auto view = present(desktop.read(desktop.currentThermalState()));
    EXPECT_EQ(view.cpu.value, "50 \u00B0C");
    EXPECT_EQ(view.gpu->value, "50 \u00B0C");
    EXPECT_EQ(keys(view.sensors), (std::vector<std::string>{"CPU (4 sensors)", "GPU (2 sensors)", "Other (2 sensors)",
                                                            "SSD (2 sensors)"}));
    ASSERT_EQ(view.fans.size(), 4u);
    EXPECT_EQ(view.fans[0].speed, "1200 rpm");
    // A minimum of 0 is a valid range, unlike a missing maximum; 1200 of 3300 rpm is a fraction of
    // about 0.36.
    EXPECT_TRUE(view.fans[0].fraction) << "0…3300 rpm";
    EXPECT_FALSE(view.fans[1].fraction) << "a minimum without a maximum";
    EXPECT_FALSE(view.fanSentence);

    ThermalCollector laptop(FsRoot{kHardware + "/laptop"});
    const auto small = present(laptop.read(laptop.currentThermalState()));
    EXPECT_FALSE(small.sensorsNote);
    EXPECT_FALSE(small.sensors.empty());
    // Index 1 is the system power figure, after the hottest sensor.
    EXPECT_EQ(small.stats[1].value, "Unavailable") << "no system power sensor on Linux";

    // A machine with no zone, sensor or fan (a virtual machine): one empty state and nothing else,
    // no "Nominal" badge, no claim about fans.
    ThermalCollector bare(FsRoot{kHardware + "/nowhere"});
    // Compares the complete view, so a badge, figure, note or fan sentence set next to the absence
    // would fail here.
    EXPECT_EQ(present(bare.read(bare.currentThermalState())),
              (View{.absent = MetricParts::Absence{"No temperature sensors", "thermometer.medium",
                                                   "No temperature sensors were found on this computer, so there are "
                                                   "no temperatures or fan speeds to show."}}));
}
