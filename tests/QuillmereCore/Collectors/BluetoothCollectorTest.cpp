/*
 * Checks how Bluetooth devices and their battery levels are gathered from two sources and joined
 * into one sorted list. parse turns busctl's JSON dump of BlueZ's objects into paired devices,
 * hidBatteries collects levels from the power_supply tree, and merge matches the two, adds what is
 * left over and sorts. read runs the whole chain with a given busctl path and file system root.
 * Most tests feed single steps or a fake busctl script; the last one uses a mock BlueZ on a real
 * bus. When busctl fails, the HID batteries still come through.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Collectors/BluetoothCollector.h"
#include "Platform/Linux/FileRead.h"
#include "support/MockBlueZ.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::BluetoothCollector;
using nlohmann::json;

namespace {

const std::string kBlueZ = std::string(QUILLMERE_FIXTURES) + "/devservices/bluez-managed-objects.json";

// A stand-in busctl that records its arguments and prints the given file.
std::string fakeBusctl(const test::TempDir& dir, const std::string& body) {
    // Writes one argument per line to a file beside the script before running the body, so the
    // arguments are recorded even if the body fails. The path is the same on each call, so a new
    // fake replaces the former one and must be made after the former has been used.
    auto path = dir.write("bin/busctl", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n" + body + "\n");
    // Without the execute permission the script could not be started at all.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

void hidBattery(const test::TempDir& root, const std::string& name, std::optional<int> capacity,
                std::optional<std::string> model) {
    const std::string folder = "sys/class/power_supply/" + name + "/";
    root.write(folder + "type", "Battery\n");
    root.write(folder + "scope", "Device\n");
    // An unset capacity or model leaves the file out, which is a different input from an empty
    // file.
    if (capacity) root.write(folder + "capacity", std::to_string(*capacity) + "\n");
    if (model) root.write(folder + "model_name", *model + "\n");
}

BluetoothDevice device(std::string name, bool connected, std::optional<int64_t> battery, std::string address = {}) {
    return BluetoothDevice{.name = std::move(name),
                           .address = std::move(address),
                           .kind = "Device",
                           .connected = connected,
                           .battery = battery};
}

std::vector<std::string> names(const std::vector<BluetoothDevice>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d.name);
    return out;
}

} // namespace

TEST(BluetoothCollector, ParsesThePairedDevicesOfBlueZ) {
    const auto devices = parse(FileRead::file(kBlueZ).value_or(""));
    // Connected ones first, each group in object-path order; the unpaired phone and the
    // adapter are no devices.
    const std::vector<BluetoothDevice> expected = {
        {.name = "Studio Headphones", .address = "AC:80:0A:11:22:33", .kind = "Headphones", .connected = true,
         .battery = 70},
        {.name = "Pad", .address = "E4:17:D8:00:00:01", .kind = "Gamepad", .connected = true, .battery = 15},
        {.name = "Travel Mouse", .address = "C8:3F:26:44:55:66", .kind = "Mouse", .connected = false},
        // Alias of the wrong type falls back to Name; a text "Connected" is not true.
        {.name = "Speaker Box", .address = "F0:00:00:00:00:02", .kind = "Device", .connected = false},
    };
    EXPECT_EQ(devices, expected);

    // Covers text that is not JSON, JSON of the wrong shape and a reply whose data is empty or
    // holds no object map; each gives an empty list and no exception.
    for (const char* junk : {"", "null", "[]", R"({"type":"a{oa{sa{sv}}}","data":[]})", R"({"data":["x"]})", "{oops"})
        EXPECT_TRUE(parse(junk).empty()) << junk;
}

TEST(BluetoothCollector, Levels) {
    struct Case {
        json value;
        std::optional<int64_t> level;
    };
    // Text may have blanks around it, a plus sign and one percent sign after whole digits.
    // Anything left over spoils it, so "12abc" is not read as 12. A fractional number is refused,
    // not cut to 5, and true does not pass for 1. UINT64_MAX does not fit a signed 64-bit level
    // and must not slip through by wrapping.
    const std::vector<Case> cases = {
        {40, 40},       {"55%", 55},    {" 55 %\t", 55}, {"+7", 7},        {"0", 0},
        {"5.5", {}},    {5.5, {}},      {"", {}},        {"%", {}},        {"abc", {}},
        {"12abc", {}},  {"+-1", {}},    {nullptr, {}},   {true, {}},       {json::array({1}), {}},
        // Outside 0...100 is no level: 255 is what some devices report for "unknown".
        {100, 100},     {"100%", 100},  {101, {}},       {255, {}},        {"255", {}},
        {-5, {}},       {"-3", {}},     {UINT64_MAX, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(level(c.value), c.level) << c.value.dump();
}

TEST(BluetoothCollector, KindsFromIcons) {
    EXPECT_EQ(kind("audio-headset"), "Headset");
    EXPECT_EQ(kind("audio-card"), "Speaker");
    EXPECT_EQ(kind("input-keyboard"), "Keyboard");
    EXPECT_EQ(kind("computer"), "Computer");
    // Icon names are matched whole, so a known name with a suffix falls back to "Device" just like
    // an empty one.
    EXPECT_EQ(kind("audio-headset-extra"), "Device");
    EXPECT_EQ(kind(""), "Device");
}

TEST(BluetoothCollector, HIDBatteriesFromPowerSupply) {
    test::TempDir root;
    hidBattery(root, "hid-aa:bb:cc:dd:ee:ff-battery", 80, "Desk Keys");
    hidBattery(root, "hid-0003:046d:c52b.0004-battery", 35, "Wireless Mouse");
    hidBattery(root, "hid-11:22:33:44:55:66-battery", std::nullopt, "No Level");
    hidBattery(root, "hid-22:33:44:55:66:77-battery", 50, std::nullopt);
    hidBattery(root, "hid-33:44:55:66:77:88-battery", 255, "Unknown Level");
    hidBattery(root, "hid-44:55:66:77:88:99-battery", -5, "Negative Level");
    hidBattery(root, "BAT0", 90, "Laptop Battery");

    // Two of the seven supplies remain: a usable level and a model name are both required, and
    // BAT0 lacks the hid- prefix. The key is the folder name without "hid-" and "-battery", in
    // capitals. It need not be an address, as the second kind of HID name shows.
    EXPECT_EQ(hidBatteries(FsRoot{root.path()}), (std::map<std::string, HIDBattery>{
                                                     {"0003:046D:C52B.0004", {35, "Wireless Mouse"}},
                                                     {"AA:BB:CC:DD:EE:FF", {80, "Desk Keys"}},
                                                 }));
    EXPECT_TRUE(hidBatteries(FsRoot{root / "nothing"}).empty());
}

TEST(BluetoothCollector, MergesHIDBatteriesIntoTheReport) {
    const std::vector<BluetoothDevice> report = {
        device("Keyboard", false, std::nullopt, "aa:bb:cc:dd:ee:ff"),
        device("Headset", true, 60, "11:11:11:11:11:11"),
        device("Trackpad", false, std::nullopt, ""),
    };
    const std::map<std::string, HIDBattery> hid = {
        {"AA:BB:CC:DD:EE:FF", {80, "Something Else"}}, // by address, letter case aside
        {"11:11:11:11:11:11", {10, "Headset"}},        // the report's level wins
        {"TRACKPAD", {45, "Trackpad"}},                // by product name
        {"99:99:99:99:99:99", {30, "Game Controller"}},
    };
    // A match by address or name fills in a missing level and marks the device connected, but
    // keeps the report's own name: the keyboard does not become "Something Else". Headset keeps 60
    // over the HID's 10. The unmatched controller is added as a connected "Accessory". Sorting
    // comes after the merge, so the levels run 30, 45, 60, 80 and the two devices reported as
    // disconnected take their place among the connected ones.
    const auto merged = merge(report, hid);
    const std::vector<BluetoothDevice> expected = {
        {.name = "Game Controller", .address = "99:99:99:99:99:99", .kind = "Accessory", .connected = true,
         .battery = 30},
        {.name = "Trackpad", .address = "", .kind = "Device", .connected = true, .battery = 45},
        {.name = "Headset", .address = "11:11:11:11:11:11", .kind = "Device", .connected = true, .battery = 60},
        {.name = "Keyboard", .address = "aa:bb:cc:dd:ee:ff", .kind = "Device", .connected = true, .battery = 80},
    };
    EXPECT_EQ(merged, expected);

    // Only HID batteries when the report is empty.
    EXPECT_EQ(names(merge({}, hid)), (std::vector<std::string>{"Headset", "Game Controller", "Trackpad", "Something Else"}));
}

TEST(BluetoothCollector, Order) {
    // Speaker has the lowest level, 5, but still comes last because connection is compared before
    // level. The 101 given to Zebra is out of range for level(), yet merge takes it as it stands.
    const auto sorted = merge(
        {
            device("Mouse", true, 20),
            device("Keyboard", true, std::nullopt),
            device("Headset", true, 20),
            device("Speaker", false, 5),
            device("apple", true, 20),
            device("Zebra", true, 101),
        },
        {});
    // Connected first, lowest level first (none counts as 101, so it ties with a real 101), then
    // by name with capitals before small letters.
    EXPECT_EQ(names(sorted), (std::vector<std::string>{"Headset", "Mouse", "apple", "Keyboard", "Zebra", "Speaker"}));
}

TEST(BluetoothCollector, ReadsBlueZThroughBusctl) {
    test::TempDir dir;
    // The folder writes the address with dashes where BlueZ has colons, and the model equals the
    // device's name. The two must be joined, or the mouse would be listed twice below.
    hidBattery(dir, "hid-c8-3f-26-44-55-66-battery", 25, "Travel Mouse");
    const std::string busctl = fakeBusctl(dir, "cat '" + kBlueZ + "'");

    const auto devices = read(busctl, FsRoot{dir.path()});
    // Pins the complete call: the system bus, JSON output and GetManagedObjects on the root
    // object, which returns BlueZ's objects with their properties in one reply.
    EXPECT_EQ(FileRead::file(dir / "bin/arguments"),
              "--system\n--json=short\ncall\norg.bluez\n/\norg.freedesktop.DBus.ObjectManager\nGetManagedObjects\n");
    // The connected devices stand at 15, 25 and 70. Travel Mouse is disconnected and without a
    // level in the BlueZ dump, so its second place comes from the HID battery.
    EXPECT_EQ(names(devices), (std::vector<std::string>{"Pad", "Travel Mouse", "Studio Headphones", "Speaker Box"}));
    // Guards the access to devices[1] below.
    ASSERT_GE(devices.size(), 2u);
    EXPECT_TRUE(devices[1].connected) << "its HID battery marks the mouse connected";
    EXPECT_EQ(devices[1].battery, 25);

    // Without BlueZ busctl fails; without busctl nothing runs: only the HID batteries remain.
    const std::string failing = fakeBusctl(dir, "echo 'Failed to connect to bus' >&2; exit 1");
    EXPECT_EQ(names(read(failing, FsRoot{dir.path()})), (std::vector<std::string>{"Travel Mouse"}));
    EXPECT_EQ(names(read(dir / "bin/missing", FsRoot{dir.path()})), (std::vector<std::string>{"Travel Mouse"}));
    EXPECT_TRUE(read(dir / "bin/missing", FsRoot{dir / "empty"}).empty());

    // One that floods its pipe past the runner's cap gives no reading (a cut answer is no list),
    // and the read still ends with the HID batteries.
    const std::string flooding =
        fakeBusctl(dir, "cat '" + kBlueZ + "'; head -c 12582912 /dev/zero | tr '\\0' ' '");
    // The script prints the valid dump followed by 12 MiB of spaces. Trailing blanks are allowed
    // in JSON, so it is the size and not the syntax that loses the BlueZ devices here.
    EXPECT_EQ(names(read(flooding, FsRoot{dir.path()})), (std::vector<std::string>{"Travel Mouse"}));
}

// BlueZ itself (python3-dbusmock's stand-in on a bus of the test's own), read by the real busctl.
TEST(BluetoothCollector, ReadsAMockBlueZOverTheBus) {
    test::MockBlueZ bluez;
    // Skips the test where the mock cannot be set up, so such a machine does not count as a
    // failure.
    if (!bluez.problem().empty()) GTEST_SKIP() << bluez.problem();
    test::TempDir noHID;
    EXPECT_TRUE(read(bluez.busctl(), FsRoot{noHID.path()}).empty()) << "no adapter yet";

    // Has to come first, because the devices below are added under hci0.
    ASSERT_TRUE(bluez.addAdapter("hci0"));
    ASSERT_TRUE(bluez.addDevice("hci0", "AC:80:0A:11:22:33", "Studio Headphones", "audio-headphones", true, 80));
    ASSERT_TRUE(bluez.addDevice("hci0", "10:00:00:00:00:01", "Desk Keyboard", "input-keyboard", true));
    ASSERT_TRUE(bluez.addDevice("hci0", "20:00:00:00:00:02", "Travel Mouse", "input-mouse", false, 35));
    // The last argument makes this device unpaired; the other calls leave it at its default.
    ASSERT_TRUE(bluez.addDevice("hci0", "30:00:00:00:00:03", "Stranger's Phone", "phone", false, std::nullopt, false));

    // By object path the keyboard at 10:… would precede the headphones at AC:…. The headphones
    // lead because 80 sorts before a missing level, and the mouse is last because it is
    // disconnected, despite its 35.
    const std::vector<BluetoothDevice> expected = {
        {.name = "Studio Headphones", .address = "AC:80:0A:11:22:33", .kind = "Headphones", .connected = true,
         .battery = 80},
        {.name = "Desk Keyboard", .address = "10:00:00:00:00:01", .kind = "Keyboard", .connected = true},
        {.name = "Travel Mouse", .address = "20:00:00:00:00:02", .kind = "Mouse", .connected = false, .battery = 35},
    };
    // The root is an empty folder, so these levels come from BlueZ alone and not from HID
    // batteries of the machine running the test.
    EXPECT_EQ(read(bluez.busctl(), FsRoot{noHID.path()}), expected) << "the unpaired phone is no device";
}
