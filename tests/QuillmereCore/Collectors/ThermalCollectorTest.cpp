/*
 * Checks how a tree of hwmon and thermal zone files becomes a thermal snapshot, and how trip
 * points become a pressure level. The collector takes the root directory as a parameter, so
 * fixture trees and temporary directories stand in for the machine's sysfs. It settles which
 * sensors and fans exist once, and later reads only sample those; the level is passed into read by
 * the caller, who may get it from currentThermalState. Tests that change files work on a copy, so
 * the shared fixtures stay as they are.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Collectors/ThermalCollector.h"
#include "Platform/Linux/ThermalZones.h"
#include "support/TempDir.h"

using namespace quillmere;
using G = SensorReading::Group;

namespace {

// Tests only read below this path; those that write go through copyOf or build their own tree.
const std::string kHardware = std::string(QUILLMERE_FIXTURES) + "/hardware";

// A writable copy of a fixture tree, for cases where the machine changes between readings.
std::string copyOf(const test::TempDir& dir, const std::string& fixture) {
    // Links are copied as links. Otherwise they would be followed and their targets duplicated,
    // and the tree would no longer have the shape of the fixture.
    std::filesystem::copy(kHardware + "/" + fixture, dir.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    return dir.path();
}

// Keeps the order of the snapshot, so comparing keys checks the order of the sensors as well as
// which ones are there.
std::vector<std::string> keys(const ThermalSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& r : s.sensors) out.push_back(r.key);
    return out;
}

} // namespace

TEST(ThermalCollector, DesktopWithCoretempNvmeAndAmdgpu) {
    ThermalCollector collector(FsRoot{kHardware + "/desktop"});
    auto s = collector.read(ThermalLevel::fair);
    EXPECT_EQ(s.state, ThermalLevel::fair) << "the level passed in is the level reported";
    // hwmon in N then M order; the 14 °C and 131 °C sensors never make it; the nameless hwmon4
    // is skipped; both zones lack a hwmon twin here, so they are read too.
    EXPECT_EQ(keys(s), (std::vector<std::string>{"hwmon0/temp1", "hwmon0/temp2", "hwmon1/temp1", "hwmon1/temp2",
                                                 "hwmon1/temp3", "hwmon2/temp1", "hwmon2/temp2", "hwmon3/temp2",
                                                 "thermal_zone0", "thermal_zone1"}));
    // The checks below index into the list, so a wrong size has to end the test. The indexes
    // follow the keys above: 5 is hwmon2/temp1, 7 is hwmon3/temp2, 8 and 9 are the zones.
    ASSERT_EQ(s.sensors.size(), 10u);
    EXPECT_EQ(s.sensors[0], (SensorReading{.key = "hwmon0/temp1", .group = G::ssd, .celsius = 38.85}));
    EXPECT_EQ(s.sensors[5].group, G::gpu);
    EXPECT_EQ(s.sensors[7].group, G::other);
    EXPECT_EQ(s.sensors[8].group, G::other);
    EXPECT_EQ(s.sensors[9].group, G::cpu) << "x86_pkg_temp zone";
    EXPECT_EQ(s.cpuTemperature, 50.0); // 50, 40, 60 and the package zone's 50
    // The highest single CPU sensor, hwmon1/temp3, while the figure above is the mean: (50 + 40 +
    // 60 + 50) / 4 = 50.
    EXPECT_EQ(s.cpuHottest, 60.0);
    EXPECT_EQ(s.gpuTemperature, 50.0) << "the mean of 45 and 55, not the maximum";
    EXPECT_EQ(s.hottest, 60.0);
    // Ids run on across all hwmon devices. A fan without limits keeps the defaults, and a fan
    // standing still is still listed.
    EXPECT_EQ(s.fans, (std::vector<FanReading>{{.id = 0, .rpm = 1200, .minRPM = 0, .maxRPM = 3300},
                                               {.id = 1, .rpm = 812, .minRPM = 300, .maxRPM = std::nullopt},
                                               {.id = 2, .rpm = 0},
                                               {.id = 3, .rpm = 0}}))
        << "fans in hwmon then N order (fan10 after fan2); -3 rpm reads as 0";
    EXPECT_TRUE(s.hasFans);
    EXPECT_FALSE(s.systemPowerW);
    EXPECT_TRUE(collector.isSMCAvailable());
}

TEST(ThermalCollector, LaptopSkipsZonesThatHaveAHwmonTwin) {
    ThermalCollector collector(FsRoot{kHardware + "/laptop"});
    auto s = collector.read(collector.currentThermalState());
    EXPECT_EQ(s.state, ThermalLevel::nominal);
    // acpitz is read once, through its hwmon; the unreadable INT3400 zone is dropped.
    EXPECT_EQ(keys(s), (std::vector<std::string>{"hwmon0/temp1", "hwmon2/temp1", "hwmon3/temp1", "hwmon4/temp1",
                                                 "hwmon4/temp2", "hwmon4/temp3", "hwmon4/temp4", "thermal_zone1"}));
    // 284 / 5 = 56.8 has no exact binary form, hence the tolerant comparison. The zone that
    // remains supplies one of the five values.
    EXPECT_DOUBLE_EQ(*s.cpuTemperature, (58 + 52 + 61 + 55 + 58) / 5.0);
    EXPECT_EQ(s.cpuHottest, 61.0);
    EXPECT_FALSE(s.gpuTemperature) << "no GPU sensor: absent while the CPU figures are there";
    EXPECT_EQ(s.fans, (std::vector<FanReading>{{.id = 0, .rpm = 2900}}));
}

TEST(ThermalCollector, DiscoveryIsFinal) {
    test::TempDir dir;
    auto root = copyOf(dir, "desktop");
    // Works on a copy, because the files below are rewritten and removed between two reads of the
    // same collector.
    ThermalCollector collector(FsRoot{root});
    auto first = collector.read(ThermalLevel::nominal);
    ASSERT_EQ(first.sensors.size(), 10u);

    // The sensor that read 14 °C at discovery stays out even once it warms up; a kept sensor
    // leaving the window is missing from that sample only; a sleeping GPU is not woken.
    dir.write("sys/class/hwmon/hwmon3/temp1_input", "40000\n");
    // 130 °C is the upper bound itself and already outside the window. This was the 60 °C sensor,
    // so the hottest CPU value drops to 50.
    dir.write("sys/class/hwmon/hwmon1/temp3_input", "130000\n");
    dir.write("sys/class/hwmon/hwmon2/device/power/runtime_status", "suspended\n");
    // This is the fan with id 2. Its neighbour keeps id 3 below; renumbering would make one fan
    // look like another between samples.
    std::filesystem::remove(root + "/sys/class/hwmon/hwmon3/fan2_input");
    dir.write("sys/class/hwmon/hwmon0/temp3_input", "30000\n"); // appeared after discovery
    auto second = collector.read(ThermalLevel::nominal);
    EXPECT_EQ(keys(second), (std::vector<std::string>{"hwmon0/temp1", "hwmon0/temp2", "hwmon1/temp1", "hwmon1/temp2",
                                                      "hwmon3/temp2", "thermal_zone0", "thermal_zone1"}));
    // What remains is hwmon1/temp1, hwmon1/temp2 and the package zone; the mean divides by the
    // sensors that were read, not by the number discovered.
    EXPECT_EQ(second.cpuTemperature, (50.0 + 40 + 50) / 3);
    EXPECT_EQ(second.cpuHottest, 50.0);
    EXPECT_FALSE(second.gpuTemperature);
    ASSERT_EQ(second.fans.size(), 2u) << "the GPU's fan sleeps with it, fan 2 is gone";
    EXPECT_EQ(second.fans[0].id, 1);
    EXPECT_EQ(second.fans[1].id, 3) << "fans keep the index found at discovery";
    EXPECT_TRUE(second.hasFans);

    dir.write("sys/class/hwmon/hwmon2/device/power/runtime_status", "active\n");
    // Suspension only left the GPU sensors out of one sample: they were kept, and their mean of 45
    // and 55 is back.
    EXPECT_EQ(collector.read(ThermalLevel::nominal).gpuTemperature, 50.0);
}

TEST(ThermalCollector, WindowBoundsAndGroups) {
    test::TempDir dir;
    dir.write("sys/class/hwmon/hwmon0/name", "k10temp\n");
    // Files hold thousandths of a degree. Both bounds are exclusive: 15.0 and 130.0 are out, 15.1
    // and 129.9 are in.
    const std::vector<std::pair<std::string, bool>> values = {
        {"15000", false}, {"15100", true}, {"129900", true}, {"130000", false}, {"-5000", false}, {"junk", false}};
    // Files count from 1, so the two accepted values are temp2 and temp3.
    for (size_t i = 0; i < values.size(); ++i)
        dir.write("sys/class/hwmon/hwmon0/temp" + std::to_string(i + 1) + "_input", values[i].first + "\n");
    auto s = ThermalCollector(FsRoot{dir.path()}).read(ThermalLevel::nominal);
    EXPECT_EQ(keys(s), (std::vector<std::string>{"hwmon0/temp2", "hwmon0/temp3"}));
    EXPECT_FALSE(s.hasFans);
    EXPECT_TRUE(s.fans.empty());

    // Driver names are matched with their case, so "Coretemp" is not a CPU sensor. A name that
    // isn't known falls into the other group instead of being dropped.
    for (const auto& [name, group] : std::vector<std::pair<std::string, G>>{
             {"coretemp", G::cpu}, {"zenpower", G::cpu}, {"cpu-thermal", G::cpu}, {"cpu_thermal", G::cpu},
             {"radeon", G::gpu}, {"nouveau", G::gpu}, {"drivetemp", G::ssd}, {"spd5118", G::memory},
             {"jc42", G::memory}, {"BAT1", G::battery}, {"battery", G::battery}, {"acpitz", G::other},
             {"Coretemp", G::other}, {"iwlwifi_1", G::other}})
        EXPECT_EQ(ThermalCollector::group(name), group) << name;
}

// A virtual machine: no hwmon, no thermal zone. Nothing measures the pressure, so there is no
// state at all, never a "nominal" one, and the area as a whole is absent.
TEST(ThermalCollector, NoSensorsAtAll) {
    test::TempDir dir;
    ThermalCollector collector(FsRoot{dir.path()});
    EXPECT_FALSE(collector.isSMCAvailable());
    auto s = collector.read(ThermalLevel::critical);
    auto expected = ThermalSnapshot::empty();
    // The level comes from the caller, so it appears in the snapshot even though there is no
    // sensor behind it.
    expected.state = ThermalLevel::critical;
    EXPECT_EQ(s, expected);
    EXPECT_FALSE(s.isAbsent()) << "a state alone is a reading";
    EXPECT_EQ(collector.currentThermalState(), std::nullopt);
    const auto bare = collector.read(collector.currentThermalState());
    EXPECT_EQ(bare.state, std::nullopt);
    EXPECT_TRUE(bare.isAbsent());
    // The reverse case: without a state, sensors alone are enough for the snapshot to count as
    // present.
    EXPECT_FALSE(ThermalCollector(FsRoot{kHardware + "/laptop"}).read(std::nullopt).isAbsent()) << "its sensors";
}

TEST(ThermalZones, LevelFromTripPoints) {
    // Reaching a trip is enough: 80 is already fair. When several are passed the most severe
    // decides, so 120, above all four, is critical.
    const std::vector<TripPoint> trips = {
        {"active", 50}, {"passive", 80}, {"hot", 95}, {"critical", 105}};
    struct Case { double celsius; ThermalLevel level; };
    for (const auto& c : std::vector<Case>{{49, ThermalLevel::nominal},
                                           {79.9, ThermalLevel::nominal}, // an active trip only starts a fan
                                           {80, ThermalLevel::fair},
                                           {95, ThermalLevel::serious},
                                           {120, ThermalLevel::critical}})
        EXPECT_EQ(ThermalZones::levelFor(c.celsius, trips), c.level) << c.celsius;
    // Without trip points there is nothing to exceed, so even 200 °C is nominal.
    EXPECT_EQ(ThermalZones::levelFor(200, {}), ThermalLevel::nominal);

    test::TempDir dir;
    // Writes one zone with its trip points numbered from 0. Temperatures are in thousandths of a
    // degree, and an empty one leaves the temp file out, which makes the zone unreadable.
    auto zone = [&](int k, const std::string& temp, std::vector<std::pair<std::string, std::string>> points) {
        std::string base = "sys/class/thermal/thermal_zone" + std::to_string(k) + "/";
        dir.write(base + "type", "zone\n");
        if (!temp.empty()) dir.write(base + "temp", temp + "\n");
        for (size_t j = 0; j < points.size(); ++j) {
            dir.write(base + "trip_point_" + std::to_string(j) + "_type", points[j].first + "\n");
            dir.write(base + "trip_point_" + std::to_string(j) + "_temp", points[j].second + "\n");
        }
    };
    // 70 °C is past the passive trip at 65 and below the critical one at 100: fair. The next two
    // zones would both raise the result to critical if their values counted.
    zone(0, "70000", {{"passive", "65000"}, {"critical", "100000"}});
    zone(1, "40000", {{"critical", "0"}, {"hot", "-1"}}); // unset trips are ignored
    zone(2, "", {{"critical", "1000"}});                  // unreadable zones count for nothing
    EXPECT_EQ(ThermalZones::level(FsRoot{dir.path()}), ThermalLevel::fair);

    // Unknown must stay distinct from nominal: a zone exists, but nothing was measured.
    test::TempDir unread;
    unread.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    EXPECT_EQ(ThermalZones::level(FsRoot{unread.path()}), std::nullopt) << "a zone whose temperature never reads";
    // Added to the first tree, beside the zone that is fair: 96 °C is past the hot trip at 95.
    zone(3, "96000", {{"hot", "95000"}});
    EXPECT_EQ(ThermalZones::level(FsRoot{dir.path()}), ThermalLevel::serious) << "the worst zone wins";
}
