/*
 * Checks how a battery snapshot is built from a Linux power_supply tree, using stored laptop and
 * desktop trees and small ones written on the spot. The health reading is a separate step:
 * readHealth returns a value that the caller holds and later passes to read, which merges it with
 * the current files. Status, charge, time left, electrical figures and adapter wattage come from
 * whichever files a driver offers, so many cases leave files out to force a fallback. Figures that
 * cannot be derived stay unset, and a tree without a system battery gives
 * BatterySnapshot::absent().
 */
#include <gtest/gtest.h>

#include <map>

#include "Collectors/BatteryCollector.h"
#include "support/TempDir.h"

using namespace quillmere;
using State = BatterySnapshot::State;

namespace {

const std::string kHardware = std::string(QUILLMERE_FIXTURES) + "/hardware";

using Attributes = std::map<std::string, std::string>;

// Writes one file per attribute, ending in a newline as in sysfs. A second call with the same name
// adds to or replaces files in that folder and leaves the others, which later tests use to change
// a single attribute.
void supply(const test::TempDir& dir, const std::string& name, const Attributes& attributes) {
    for (const auto& [key, value] : attributes) dir.write("sys/class/power_supply/" + name + "/" + key, value + "\n");
}

} // namespace

TEST(BatteryCollector, LaptopWithTwoBatteriesAndUSBCPower) {
    const FsRoot root{kHardware + "/laptop"};
    auto health = BatteryCollector::readHealth(root);
    EXPECT_EQ(health, (BatteryCollector::Health{.condition = "Good"})) << "cycle_count 0 means unknown";

    // BAT1, the later battery, stands; the mouse's battery (scope Device) is no system battery.
    // Charging at 1.5 A with 0.92 Ah missing: 37 minutes. Health 2000 / 2090 mAh = 96 %.
    // The online USB-C port negotiated PD at 20 V and 3.25 A.
    const BatterySnapshot expected{.isPresent = true,
                                   .percent = 54,
                                   .state = State::charging,
                                   .onAC = true,
                                   .minutesRemaining = 37,
                                   .healthPercent = 96,
                                   .healthCondition = "Good",
                                   .designCapacitymAh = 2090,
                                   .fullChargeCapacitymAh = 2000,
                                   .temperatureC = 29.5,
                                   .voltage = 11.8,
                                   .amperage = 1.5,
                                   .batteryPowerW = 1.5 * 11.8,
                                   .adapterWatts = 65};
    // Comparing the whole snapshot also holds the fields not named above, such as cycleCount, to
    // their defaults. Both derived figures round to the nearest whole: 0.92 / 1.5 × 60 is 36.8 and
    // gives 37, and 2000 / 2090 is 95.7 % and gives 96. The power is written as a product because
    // a rounded literal could differ in its last bit.
    EXPECT_EQ(BatteryCollector::read(health, root), expected);
}

TEST(BatteryCollector, DesktopHasNoBattery) {
    const FsRoot root{kHardware + "/desktop"};
    EXPECT_FALSE(BatteryCollector::readHealth(root));
    auto held = BatteryCollector::Health{.maxCapacityPercent = 90, .condition = "Good", .cycles = 10};
    EXPECT_EQ(BatteryCollector::read(held, root), BatterySnapshot::absent()) << "a held health is ignored";
    // A root that does not exist is treated like a machine without a battery, not as an error.
    EXPECT_EQ(BatteryCollector::read(std::nullopt, FsRoot{"/nonexistent"}), BatterySnapshot::absent());

    test::TempDir dir; // only a peripheral's battery and a charger
    supply(dir, "hid-aa:bb-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}});
    supply(dir, "AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_EQ(BatteryCollector::read(std::nullopt, FsRoot{dir.path()}), BatterySnapshot::absent());
}

TEST(BatteryCollector, StateChargeAndTimeLeft) {
    struct Case {
        std::string name;
        Attributes battery;
        std::optional<std::string> mainsOnline; // absent: no adapter supply at all
        // Unknown at 100 % on mains counts as charged, while Unknown at 80 % with no adapter
        // supply counts as on AC but not charging.
        State state;
        // The status outranks the adapter's flag: "Not charging" gives true even though the mains
        // supply says online 0.
        bool onAC;
        // The capacity file is used when present, otherwise now / full. The result is rounded and
        // held to 0...100: 101 / 200 is 50.5 and gives 51, 51 / 50 gives 100, and with no files to
        // go by it is 0.
        int64_t percent;
        // Unset for a charged or held battery even when the kernel offers an estimate, as the rows
        // with time_to_empty_now 3600 show.
        std::optional<int64_t> minutes;
    };
    // The kernel's estimate is in seconds and comes first: 3600 gives 60 minutes, where energy
    // over power would give about 0. Otherwise 31.5 Wh / 10.5 W is 180 minutes, and 1.5 Ah / 0.75
    // A is 120 with the current's sign ignored. Charging counts what is missing: (50 - 30) / 20 is
    // one hour. An estimate of 48 hours is dropped. The last row holds the smallest 64-bit
    // integer; taking it from 100 in signed 64-bit arithmetic would overflow.
    const std::vector<Case> cases = {
        {"on battery, energy over power", {{"status", "Discharging"}, {"capacity", "63"}, {"energy_now", "31500000"}, {"power_now", "10500000"}},
         std::nullopt, State::discharging, false, 63, 180},
        {"charge over current", {{"status", "Discharging"}, {"charge_now", "1500000"}, {"charge_full", "2000000"}, {"current_now", "-750000"}},
         "0", State::discharging, false, 75, 120},
        {"kernel estimate first", {{"status", "Discharging"}, {"capacity", "50"}, {"time_to_empty_now", "3600"}, {"energy_now", "1"}, {"power_now", "1000000"}},
         "0", State::discharging, false, 50, 60},
        {"48 hours never show", {{"status", "Discharging"}, {"capacity", "99"}, {"time_to_empty_now", "172800"}},
         "0", State::discharging, false, 99, std::nullopt},
        {"no rate, no estimate", {{"status", "Discharging"}, {"capacity", "40"}, {"energy_now", "20000000"}, {"power_now", "0"}},
         "0", State::discharging, false, 40, std::nullopt},
        {"charging", {{"status", "Charging"}, {"capacity", "30"}, {"time_to_full_now", "2700"}},
         "1", State::charging, true, 30, 45},
        {"charging, estimated", {{"status", "Charging"}, {"energy_now", "30000000"}, {"energy_full", "50000000"}, {"power_now", "20000000"}},
         "1", State::charging, true, 60, 60},
        {"full", {{"status", "Full"}, {"capacity", "97"}, {"time_to_empty_now", "3600"}},
         "1", State::charged, true, 97, std::nullopt},
        {"on AC at 100 without a flag", {{"status", "Unknown"}, {"capacity", "100"}},
         "1", State::charged, true, 100, std::nullopt},
        {"held at a threshold", {{"status", "Not charging"}, {"capacity", "80"}, {"time_to_empty_now", "3600"}},
         "0", State::acNotCharging, true, 80, std::nullopt},
        {"no adapter supply: status decides", {{"status", "Unknown"}, {"capacity", "80"}},
         std::nullopt, State::acNotCharging, true, 80, std::nullopt},
        {"over-reporting gauge is held to 100", {{"status", "Discharging"}, {"capacity", "104"}},
         std::nullopt, State::discharging, false, 100, std::nullopt},
        {"energy above the full mark is held to 100", {{"status", "Full"}, {"energy_now", "51000000"}, {"energy_full", "50000000"}},
         "1", State::charged, true, 100, std::nullopt},
        {"half a percent rounds up", {{"status", "Discharging"}, {"charge_now", "101"}, {"charge_full", "200"}},
         std::nullopt, State::discharging, false, 51, std::nullopt},
        {"nothing to go by", {{"status", "Discharging"}},
         std::nullopt, State::discharging, false, 0, std::nullopt},
        {"readings at the ends of their range", {{"status", "Charging"}, {"energy_now", "-9223372036854775808"}, {"energy_full", "100"}, {"power_now", "15000000"}},
         "1", State::charging, true, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new folder per case keeps one row's files from filling the gaps another row depends
        // on.
        test::TempDir dir;
        Attributes battery = c.battery;
        battery["type"] = "Battery";
        supply(dir, "BAT0", battery);
        // No adapter folder and an adapter with online 0 are different inputs, so an unset value
        // writes nothing.
        if (c.mainsOnline) supply(dir, "AC", {{"type", "Mains"}, {"online", *c.mainsOnline}});
        auto s = BatteryCollector::read(std::nullopt, FsRoot{dir.path()});
        EXPECT_TRUE(s.isPresent) << c.name;
        EXPECT_EQ(s.state, c.state) << c.name;
        EXPECT_EQ(s.onAC, c.onAC) << c.name;
        EXPECT_EQ(s.percent, c.percent) << c.name;
        EXPECT_EQ(s.minutesRemaining, c.minutes) << c.name;
    }
}

TEST(BatteryCollector, ElectricalFiguresAndCapacities) {
    test::TempDir dir;
    // An energy-reporting battery on its own: no current file, so amperes come from power ÷ volts.
    supply(dir, "BAT0", {{"type", "Battery"},
                         {"status", "Discharging"},
                         {"capacity", "63"},
                         {"power_now", "-11900000"},
                         {"voltage_now", "11900000"},
                         {"energy_full_design", "57000000"},
                         {"energy_full", "45600000"},
                         {"voltage_min_design", "11400000"},
                         {"cycle_count", "321"}});
    // 11.9 W / 11.9 V is 1 A, negative because the battery is discharging. Capacities are
    // converted with the design voltage and not the present one: 57 Wh / 11.4 V is 5000 mAh and
    // 45.6 / 11.4 is 4000, hence 80 % health.
    auto s = BatteryCollector::read(std::nullopt, FsRoot{dir.path()});
    EXPECT_EQ(s.voltage, 11.9);
    EXPECT_EQ(s.amperage, -1.0);
    EXPECT_EQ(s.batteryPowerW, -11.9);
    // While discharging, the battery's output counts as the system's power, so it is the same
    // figure with a positive sign.
    EXPECT_EQ(s.systemPowerW, 11.9);
    EXPECT_EQ(s.designCapacitymAh, 5000);
    EXPECT_EQ(s.fullChargeCapacitymAh, 4000);
    EXPECT_EQ(s.healthPercent, 80);
    EXPECT_EQ(s.cycleCount, 321);
    EXPECT_FALSE(s.temperatureC);
    EXPECT_FALSE(s.adapterWatts);

    // Charging with a positive current: no system power; a plain USB charger states no wattage.
    test::TempDir other;
    supply(other, "BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "50"}, {"current_now", "-2000000"},
                           {"voltage_now", "0"}, {"charge_full_design", "3000000"}, {"charge_full", "3300000"}});
    // The brackets in usb_type mark the active type, here SDP. The file's limits would come to 5 V
    // × 1.5 A = 7.5 W, but without PD they are not reported as the adapter's wattage.
    supply(other, "usb", {{"type", "USB"}, {"online", "1"}, {"usb_type", "[SDP] DCP CDP"},
                          {"voltage_max", "5000000"}, {"current_max", "1500000"}});
    supply(other, "pd-old", {{"type", "USB_PD"}, {"online", "0"}, {"voltage_max", "20000000"}, {"current_max", "5000000"}});
    auto c = BatteryCollector::read(std::nullopt, FsRoot{other.path()});
    EXPECT_EQ(c.amperage, 2.0) << "the current follows the status, not the driver's sign";
    EXPECT_FALSE(c.voltage) << "0 µV is no reading";
    // Without a voltage there is no power figure, although the current is known.
    EXPECT_FALSE(c.batteryPowerW);
    EXPECT_FALSE(c.systemPowerW);
    EXPECT_EQ(c.healthPercent, 100) << "a full charge above the design capacity is capped";
    EXPECT_FALSE(c.adapterWatts) << "an offline PD port and a non-PD charger state nothing";
    EXPECT_TRUE(c.onAC);

    // Only the online flag is rewritten; the 20 V and 5 A from before still stand and give 100 W.
    supply(other, "pd-old", {{"online", "1"}});
    EXPECT_EQ(BatteryCollector::read(std::nullopt, FsRoot{other.path()}).adapterWatts, 100) << "older kernels' USB_PD type";
}

TEST(BatteryCollector, HealthReadingMerge) {
    test::TempDir dir;
    supply(dir, "BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "50"},
                         {"charge_full_design", "5000000"}, {"charge_full", "4520000"}});
    const FsRoot root{dir.path()};
    // The files alone would give 4520 / 5000 = 90.4 %, so 87 can only come from the health passed
    // in.
    auto s = BatteryCollector::read(BatteryCollector::Health{.maxCapacityPercent = 87, .condition = "Fair", .cycles = 12}, root);
    EXPECT_EQ(s.healthPercent, 87) << "a stated maximum capacity wins over the ratio";
    EXPECT_EQ(s.healthCondition, "Fair");
    EXPECT_EQ(s.cycleCount, 12) << "without cycle_count the health's count is used";

    s = BatteryCollector::read(BatteryCollector::Health{.condition = "Good"}, root);
    EXPECT_EQ(s.healthPercent, 90) << "4520 of 5000 mAh";

    supply(dir, "BAT0", {{"cycle_count", "400"}, {"health", "Good"}});
    auto health = BatteryCollector::readHealth(root);
    // maxCapacityPercent stays unset: readHealth does not fill it with the ratio of the two charge
    // files, which read works out itself.
    EXPECT_EQ(health, (BatteryCollector::Health{.condition = "Good", .cycles = 400}));
    s = BatteryCollector::read(BatteryCollector::Health{.cycles = 12}, root);
    EXPECT_EQ(s.cycleCount, 400) << "the battery's own count wins";
    // The health file now says "Good", yet read takes the condition solely from the health passed
    // in, and this one has none.
    EXPECT_FALSE(s.healthCondition);
}
