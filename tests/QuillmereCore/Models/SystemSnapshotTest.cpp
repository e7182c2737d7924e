/*
 * Checks the values that the snapshot records work out from their own fields: clamped percentages
 * and fractions, enumerations to and from raw numbers or text, identity strings and the JSON form.
 * Each test fills in records by hand and reads nothing from the machine. A rule that returns in
 * many of them is that a reading nobody took is absent, or null in JSON, and must not pass for a
 * measured zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Models/SnapshotJSON.h"
#include "Models/SystemSnapshot.h"

using namespace quillmere;

// Pressure is 100 minus the available percentage, held within 0 to 100: 37 available gives 63,
// while 130 would give -30 and becomes 0, and -5 would give 105 and becomes 100.
TEST(MemorySnapshot, PressurePercentIsClamped) {
    struct Case { int64_t available; int64_t expected; };
    for (const auto& c : std::vector<Case>{{130, 0}, {-5, 100}, {37, 63}, {100, 0}, {0, 100}}) {
        MemorySnapshot m;
        m.availablePercent = c.available;
        EXPECT_EQ(m.pressurePercent(), c.expected) << c.available;
    }
    MemorySnapshot m;
    EXPECT_EQ(m.usedFraction(), 0);
}

TEST(MemoryPressure, RawValuesLabelsAndOrder) {
    EXPECT_EQ(memoryPressureFromRaw(1), MemoryPressure::normal);
    EXPECT_EQ(memoryPressureFromRaw(2), MemoryPressure::warning);
    EXPECT_EQ(memoryPressureFromRaw(4), MemoryPressure::critical);
    // The accepted numbers 1, 2 and 4 are not consecutive, so 3 has to be refused although it lies
    // between two valid ones; a plain range check would let it through.
    for (int raw : {0, 3, 5, -1}) EXPECT_FALSE(memoryPressureFromRaw(raw)) << raw;
    EXPECT_LT(MemoryPressure::normal, MemoryPressure::warning);
    EXPECT_LT(MemoryPressure::warning, MemoryPressure::critical);
    EXPECT_EQ(label(MemoryPressure::warning), "Elevated");
    EXPECT_EQ(label(ThermalLevel::serious), "Serious");
    EXPECT_FALSE(thermalLevelFromRaw(4));
    EXPECT_EQ(thermalLevelFromRaw(3), ThermalLevel::critical);
}

TEST(VolumeInfo, UsedAndFraction) {
    VolumeInfo empty{.total = 0, .available = 0};
    EXPECT_EQ(empty.usedFraction(), 0);
    // More available than total must count as nothing used. An unsigned 100 - 150 would wrap round
    // to an enormous figure.
    VolumeInfo over{.total = 100, .available = 150};
    EXPECT_EQ(over.used(), 0u);
    VolumeInfo half{.total = 200, .available = 50};
    EXPECT_EQ(half.used(), 150u);
    EXPECT_DOUBLE_EQ(half.usedFraction(), 0.75);
}

TEST(DiskSnapshot, RootIsFirstRootVolume) {
    DiskSnapshot disk;
    disk.volumes = {{.mountPoint = "/data"}};
    EXPECT_FALSE(disk.root());
    // The flag decides, not the position in the list: "/data" is passed over, and of the two
    // flagged volumes the earlier one is returned.
    disk.volumes = {{.mountPoint = "/data"}, {.mountPoint = "/", .isRoot = true}, {.mountPoint = "/x", .isRoot = true}};
    ASSERT_TRUE(disk.root());
    EXPECT_EQ(disk.root()->mountPoint, "/");
}

TEST(FanReading, Fraction) {
    struct Case { double rpm; std::optional<double> min, max; std::optional<double> expected; };
    // The fraction is (rpm - min) / (max - min), held within 0 to 1: 3000 between 1000 and 5000 is
    // 2000 / 4000 = 0.5, and 6000 would be 1.25 but gives 1. Equal limits would divide by zero, so
    // they give no fraction, as does a missing limit.
    for (const auto& c : std::vector<Case>{{3000, 1000, 5000, 0.5},
                                           {6000, 1000, 5000, 1.0},
                                           {500, 1000, 5000, 0.0},
                                           {3000, 2000, 2000, std::nullopt},
                                           {3000, std::nullopt, 5000, std::nullopt},
                                           {3000, 1000, std::nullopt, std::nullopt}}) {
        FanReading fan{.rpm = c.rpm, .minRPM = c.min, .maxRPM = c.max};
        EXPECT_EQ(fan.fraction(), c.expected) << c.rpm;
    }
}

// Parsing takes the exact text, case included. Enumerator names such as "wifi" or "discharging"
// are refused where the text form differs, so changing a text form also breaks reading values
// stored under the old one.
TEST(TextEnumerations, RoundTripAndRejectOtherText) {
    EXPECT_EQ(interfaceKindFromString("Wi-Fi"), InterfaceStats::Kind::wifi);
    EXPECT_EQ(toString(InterfaceStats::Kind::vpn), "VPN");
    EXPECT_FALSE(interfaceKindFromString("wifi"));
    EXPECT_EQ(batteryStateFromString("On Battery"), BatterySnapshot::State::discharging);
    EXPECT_FALSE(batteryStateFromString("discharging"));
    EXPECT_EQ(sensorGroupFromString("CPU (P-cores)"), SensorReading::Group::cpuPerformance);
    EXPECT_FALSE(sensorGroupFromString("cpu"));
    EXPECT_EQ(coreKindFromString("efficiency"), CoreLoad::Kind::efficiency);
    EXPECT_FALSE(coreKindFromString("Efficiency"));
}

TEST(SystemSnapshot, TotalAppPower) {
    SystemSnapshot s = SystemSnapshot::empty(0);
    EXPECT_FALSE(s.totalAppPower());
    // Applications without a figure are skipped in the sum: 1.5 + 2.0 = 3.5. Only when none has
    // one is the total itself absent.
    s.applications = {{.key = "a", .powerW = 1.5}, {.key = "b"}, {.key = "c", .powerW = 2.0}};
    EXPECT_EQ(s.totalAppPower(), 3.5);
    s.applications = {{.key = "a"}, {.key = "b"}};
    EXPECT_FALSE(s.totalAppPower()) << "absent, not 0";
}

TEST(SystemSnapshot, EmptyValue) {
    const auto s = SystemSnapshot::empty(1'700'000'000);
    EXPECT_EQ(s.timestamp, 1'700'000'000);
    EXPECT_EQ(s.interval, 0);
    // Memory and CPU are optional, yet the empty snapshot fills them with idle values, so they can
    // be read here without a check. The thermal state, by contrast, stays absent.
    EXPECT_EQ(s.memory->availablePercent, 100);
    EXPECT_EQ(s.memory->pressure, MemoryPressure::normal);
    EXPECT_EQ(s.cpu->idle, 1);
    EXPECT_EQ(s.gpu.name, "GPU");
    EXPECT_FALSE(s.gpu.perAppAvailable);
    EXPECT_FALSE(s.battery.isPresent);
    EXPECT_TRUE(s.battery.onAC);
    EXPECT_EQ(s.battery.state, BatterySnapshot::State::acNotCharging);
    EXPECT_EQ(s.thermal.state, std::nullopt) << "nothing measured yet";
    EXPECT_FALSE(s.docker);
    EXPECT_FALSE(s.bluetoothUpdated);
    EXPECT_EQ(s.macModel, "Computer");
    EXPECT_EQ(s.macModelIdentifier, "");
}

TEST(ActivityRecords, Identities) {
    ListeningPort port{.port = 5432, .address = "127.0.0.1", .proto = "TCP", .pid = 812};
    EXPECT_EQ(port.id(), "TCP-127.0.0.1-5432-812");
    struct Case { std::string address; bool loopback, wildcard; };
    for (const auto& c : std::vector<Case>{{"localhost.local", true, false},
                                           {"127.0.0.2", false, false},
                                           {"::", false, true},
                                           {"::1", true, false},
                                           {"*", false, true},
                                           {"0.0.0.0", false, true}}) {
        ListeningPort p{.address = c.address};
        EXPECT_EQ(p.isLoopback(), c.loopback) << c.address;
        EXPECT_EQ(p.isWildcard(), c.wildcard) << c.address;
    }

    NetworkConnection a{.pid = 812, .proto = "TCP", .localAddress = "10.0.0.1", .localPort = 6000,
                        .remoteAddress = "10.0.0.2", .remotePort = 443, .state = "Established"};
    // The identity is made of pid, local port, remote address and remote port. Protocol and local
    // address are left out, so the UDP copy below shares it; code that keys connections by id must
    // expect such duplicates.
    EXPECT_EQ(a.id(), "812-6000-10.0.0.2-443");
    NetworkConnection b = a;
    b.proto = "UDP";
    b.localAddress = "*";
    EXPECT_EQ(a.id(), b.id());

    // Without an address the name stands in as the identity, so two devices of the same name
    // cannot be told apart by it.
    BluetoothDevice d1{.name = "Keyboard", .address = ""};
    BluetoothDevice d2{.name = "Keyboard", .address = ""};
    EXPECT_EQ(d1.id(), "Keyboard");
    EXPECT_EQ(d1.id(), d2.id());
    BluetoothDevice d3{.name = "Mouse", .address = "AA:BB"};
    EXPECT_EQ(d3.id(), "AA:BB");
}

TEST(ProcessSnapshot, UptimeAndEquality) {
    ProcessSnapshot p{.pid = 1, .startTime = 1000.0};
    EXPECT_DOUBLE_EQ(*p.uptime(1010.0), 10.0);
    EXPECT_NEAR(*p.uptime(1011.0) - *p.uptime(1010.0), 1.0, 1e-9);
    ProcessSnapshot none{.pid = 2};
    // With no start time there is no uptime, rather than one counted from zero.
    EXPECT_FALSE(none.uptime());
    ProcessSnapshot rss = p;
    // Equality includes how memory was measured: two records with the same figures differ if only
    // one of them holds RSS.
    rss.memoryIsRSS = true;
    EXPECT_NE(p, rss);
}

TEST(SnapshotJSON, MemberNamesAndAbsentValues) {
    auto s = SystemSnapshot::empty(0);
    // NaN has no JSON form. The conversion must store null itself: a NaN kept in the value would
    // be written as null by dump, and the round trip below would no longer compare equal.
    s.processes = {{.pid = 7, .name = "x", .cpu = std::nan("")}};
    const nlohmann::json j = s;
    EXPECT_EQ(j["timestamp"], "1970-01-01T00:00:00Z");
    EXPECT_EQ(j["memory"]["availablePercent"], 100);
    // Pressure is encoded as its raw number, whereas the battery state is encoded as its text.
    EXPECT_EQ(j["memory"]["pressure"], 1);
    EXPECT_TRUE(j["gpu"]["utilization"].is_null());
    EXPECT_TRUE(j["docker"].is_null());
    EXPECT_EQ(j["processes"][0]["pid"], 7);
    EXPECT_TRUE(j["processes"][0]["cpu"].is_null()) << "NaN is not JSON";
    EXPECT_EQ(j["battery"]["state"], "Not Charging");
    // Round trip through text: the encoding is valid JSON.
    EXPECT_EQ(nlohmann::json::parse(j.dump()), j);

    // Readings that failed are null, never zeros.
    s.cpu.reset();
    s.memory.reset();
    s.processCount.reset();
    const nlohmann::json failed = s;
    // The keys must still be present with a null value: reading a missing key from a const
    // nlohmann::json object is undefined behaviour.
    for (const char* key : {"cpu", "memory", "processCount"}) EXPECT_TRUE(failed[key].is_null()) << key;
}
