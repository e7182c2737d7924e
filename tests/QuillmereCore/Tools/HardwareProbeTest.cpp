/*
 * Runs the quillmere-probe program and checks the JSON it prints, first against two fixture
 * machines with known readings, then against the machine the tests run on. The fixtures allow
 * exact values; for the real machine only the shape of the report can be checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Command.h"

using namespace quillmere;
using nlohmann::json;

namespace {

const std::string kProbe = std::string(QUILLMERE_TOOLS_DIR) + "/quillmere-probe";
const std::string kHardware = std::string(QUILLMERE_FIXTURES) + "/hardware";

// A run without output gives a JSON null, and text that doesn't parse gives a discarded value
// instead of an exception. Neither is an object, so the callers' is_object check catches both.
json probe(const std::vector<std::string>& arguments) {
    auto text = Command::run(kProbe, arguments, 30);
    if (!text) return nullptr;
    return json::parse(*text, nullptr, false);
}

} // namespace

TEST(HardwareProbe, ReportsTheFixtureMachines) {
    auto laptop = probe({"--root", kHardware + "/laptop"});
    // Has to stop the test here: looking up a key in a discarded value would throw.
    ASSERT_TRUE(laptop.is_object());
    EXPECT_EQ(laptop["battery"]["isPresent"], true);
    EXPECT_EQ(laptop["battery"]["percent"], 54);
    EXPECT_EQ(laptop["battery"]["state"], "Charging");
    EXPECT_EQ(laptop["battery"]["healthPercent"], 96);
    EXPECT_EQ(laptop["battery"]["adapterWatts"], 65);
    EXPECT_EQ(laptop["thermal"]["cpuHottest"], 61.0);
    EXPECT_EQ(laptop["thermal"]["sensors"].size(), 8u);
    EXPECT_EQ(laptop["thermal"]["state"], 0);
    EXPECT_TRUE(laptop["gpu"]["name"].is_null()) << "no graphics card";

    auto desktop = probe({"--root", kHardware + "/desktop"});
    ASSERT_TRUE(desktop.is_object());
    EXPECT_EQ(desktop["battery"]["isPresent"], false);
    EXPECT_EQ(desktop["gpu"]["utilization"], 0.37);
    EXPECT_EQ(desktop["gpu"]["perAppAvailable"], true);
    EXPECT_EQ(desktop["thermal"]["gpuTemperature"], 50.0);
    EXPECT_EQ(desktop["thermal"]["fans"].size(), 4u);
}

TEST(HardwareProbe, ReadsThisMachineWithoutError) {
    // Whatever this machine has (often no battery and no sensors), the parts are there.
    auto machine = probe({});
    ASSERT_TRUE(machine.is_object());
    EXPECT_TRUE(machine["battery"]["isPresent"].is_boolean());
    EXPECT_TRUE(machine["thermal"]["sensors"].is_array());
    EXPECT_TRUE(machine["gpu"]["name"].is_string() || machine["gpu"]["name"].is_null()) << "null: no card";
    // State has a fixed value only without a battery; with one it depends on the machine.
    if (machine["battery"]["isPresent"] == false) {
        EXPECT_EQ(machine["battery"]["state"], "Not Charging");
    }
}
