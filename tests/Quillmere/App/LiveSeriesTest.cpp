/*
 * Checks the short history behind the live values. liveValue takes one reading from a snapshot, or
 * none; append adds the readings that exist and are finite as timed points, and drops points older
 * than five minutes. points, average, coreHistory and currentDrainPerHour then read what append
 * has kept, so the tests append snapshots in time order before asking.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/LiveSeries.h"

using namespace quillmere;

namespace {

// The empty snapshot still holds cpu and memory, which the tests write through directly. An
// interval of 0 stands for the first snapshot after a start, which append skips.
SystemSnapshot at(Date t, double interval = 2) {
    SystemSnapshot s = SystemSnapshot::empty(t);
    s.interval = interval;
    return s;
}

size_t count(const LiveSeries& live, LiveKey key) { return live.points(key).size(); }

} // namespace

TEST(LiveSeries, KeysAndWhatASnapshotAdds) {
    EXPECT_EQ(allLiveKeys.size(), 16u);
    for (LiveKey key : allLiveKeys) EXPECT_EQ(liveKeyFromString(toString(key)), key);
    EXPECT_EQ(toString(LiveKey::memPressure), "memPressure");
    EXPECT_FALSE(liveKeyFromString("Cpu"));

    // Pressure is 100 minus the available percentage, held within 0 to 100: 37 gives 63, while 130
    // and -5 stop at 0 and 100.
    SystemSnapshot s = at(1000);
    s.memory->availablePercent = 130;
    EXPECT_EQ(liveValue(LiveKey::memPressure, s), 0);
    s.memory->availablePercent = -5;
    EXPECT_EQ(liveValue(LiveKey::memPressure, s), 100);
    s.memory->availablePercent = 37;
    EXPECT_EQ(liveValue(LiveKey::memPressure, s), 63);

    EXPECT_FALSE(liveValue(LiveKey::power, s));
    s.thermal.systemPowerW = 12;
    EXPECT_EQ(liveValue(LiveKey::power, s), 12);
    s.battery.systemPowerW = 7.5; // the battery's reading comes first
    EXPECT_EQ(liveValue(LiveKey::power, s), 7.5);

    EXPECT_FALSE(liveValue(LiveKey::fan, s));
    s.thermal.fans = {{.id = 0, .rpm = 1000}, {.id = 1, .rpm = 2000}};
    // The mean over the fans: (1000 + 2000) / 2.
    EXPECT_EQ(liveValue(LiveKey::fan, s), 1500);

    s.battery.percent = 55;
    // A percentage alone gives no value until the battery is marked present.
    EXPECT_FALSE(liveValue(LiveKey::battery, s));
    s.battery.isPresent = true;
    EXPECT_EQ(liveValue(LiveKey::battery, s), 55);
    EXPECT_FALSE(liveValue(LiveKey::gpu, s));
}

TEST(LiveSeries, MissingValuesAddNothingAndOldPointsStay) {
    LiveSeries live;
    SystemSnapshot s = at(1000);
    s.gpu.utilization = 0.5;
    s.thermal.cpuTemperature = 60;
    live.append(s);

    SystemSnapshot next = at(1002);
    // Absent, NaN and infinite readings are skipped for their own key only, so memUsed from the
    // same snapshot still grows to 2.
    next.gpu.utilization = std::nullopt;
    next.thermal.cpuTemperature = std::numeric_limits<double>::quiet_NaN();
    next.cpu->usage = std::numeric_limits<double>::infinity();
    live.append(next);
    EXPECT_EQ(count(live, LiveKey::gpu), 1u);
    EXPECT_EQ(count(live, LiveKey::cpuTemp), 1u);
    EXPECT_EQ(count(live, LiveKey::cpu), 1u);
    EXPECT_EQ(count(live, LiveKey::memUsed), 2u);
    EXPECT_EQ(count(live, LiveKey::battery), 0u);

    live.append(at(1004, 0)); // the first snapshot after a start adds nothing
    EXPECT_EQ(count(live, LiveKey::memUsed), 2u);

    // Readings that could not be taken add no point, and the core history keeps its cores.
    SystemSnapshot unread = at(1006);
    unread.cpu.reset();
    unread.memory.reset();
    live.append(unread);
    for (auto key : {LiveKey::cpu, LiveKey::cpuUser, LiveKey::memUsed, LiveKey::memPressure, LiveKey::swap})
        EXPECT_FALSE(liveValue(key, unread)) << toString(key);
    EXPECT_EQ(count(live, LiveKey::memUsed), 2u);
}

TEST(LiveSeries, KeepsFiveMinutesAndAveragesTheWindow) {
    LiveSeries live;
    // 201 snapshots 2 s apart run from 1000 to 1400. The cutoff is 1400 - 300 = 1100, which leaves
    // (1400 - 1100) / 2 + 1 = 151 points.
    for (int i = 0; i <= 200; ++i) {
        SystemSnapshot s = at(1000 + 2.0 * i);
        s.cpu->usage = i % 2 ? 1.0 : 0.0;
        live.append(s);
    }
    const auto& cpu = live.points(LiveKey::cpu);
    EXPECT_EQ(cpu.back().time, 1400);
    EXPECT_EQ(cpu.front().time, 1100) << "a point exactly 300 s old stays";
    EXPECT_EQ(cpu.size(), 151u);
    // The last 10 s hold 6 points, 3 busy and 3 idle.
    EXPECT_DOUBLE_EQ(*live.average(LiveKey::cpu, 10), 0.5);
    // A window of 0 s still takes in the newest point, the idle one at i = 200.
    EXPECT_DOUBLE_EQ(*live.average(LiveKey::cpu, 0), 0.0);
    EXPECT_FALSE(live.average(LiveKey::gpu, 300));

    // A gap longer than the window leaves only the new point.
    live.append(at(2000));
    EXPECT_EQ(live.points(LiveKey::cpu).size(), 1u);
    EXPECT_EQ(live.average(LiveKey::cpu, 300), 0.0);
}

TEST(LiveSeries, CoreHistoryKeepsSixtyAndRestartsWhenCoresChange) {
    LiveSeries live;
    SystemSnapshot s = at(1000);
    s.cpu->cores.resize(4);
    // 61 values from 0.00 to 0.60 go in for each core; the limit of 60 pushes out the 0.00, so
    // 0.01 becomes the oldest.
    for (int i = 0; i < 61; ++i) {
        s.timestamp = 1000 + i;
        for (auto& core : s.cpu->cores) core.usage = i / 100.0;
        live.append(s);
    }
    ASSERT_EQ(live.coreHistory().size(), 4u);
    EXPECT_EQ(live.coreHistory()[3].size(), 60u);
    EXPECT_DOUBLE_EQ(live.coreHistory()[3].front(), 0.01);
    EXPECT_DOUBLE_EQ(live.coreHistory()[3].back(), 0.60);

    SystemSnapshot unread = s; // a tick that could not read the processor keeps the history
    unread.cpu.reset();
    live.append(unread);
    ASSERT_EQ(live.coreHistory().size(), 4u);
    EXPECT_EQ(live.coreHistory()[3].size(), 60u);

    // A different number of cores drops the old history, so both remaining cores start again with
    // this one value.
    s.cpu->cores.resize(2);
    live.append(s);
    ASSERT_EQ(live.coreHistory().size(), 2u);
    EXPECT_EQ(live.coreHistory()[0].size(), 1u);
}

TEST(LiveSeries, CurrentDrainCountsOnlyTheDischarge) {
    using State = BatterySnapshot::State;
    LiveSeries live;
    // Appends the reading before returning it, so a call nested in currentDrainPerHour asks about
    // a battery state the series already holds.
    auto battery = [&](Date t, int64_t percent, State state) {
        SystemSnapshot s = at(t);
        s.battery.isPresent = true;
        s.battery.percent = percent;
        s.battery.state = state;
        live.append(s);
        return s.battery;
    };
    // Charging from 60 % to 90 %, then unplugged.
    for (int i = 0; i <= 30; ++i) battery(1000 + 10.0 * i, 60 + i, State::charging);
    EXPECT_FALSE(live.currentDrainPerHour(battery(1300, 90, State::charging)));
    battery(1310, 90, State::discharging);
    battery(1430, 89, State::discharging);
    // The discharge began at 1310, and 1550 - 1310 = 240 s is not yet long enough for a rate.
    EXPECT_FALSE(live.currentDrainPerHour(battery(1550, 88, State::discharging))) << "240 s exactly";
    // 3 points in 270 s; the five minutes kept (88 % → 87 %) would read as 12 points an hour.
    const auto drain = live.currentDrainPerHour(battery(1580, 87, State::discharging));
    ASSERT_TRUE(drain);
    // Counted from 1310: 90 - 87 = 3 points in 270 s, and 3 * 3600 / 270 = 40.
    EXPECT_DOUBLE_EQ(*drain, 40.0);

    // On the charger again, and off once more: the count starts over.
    EXPECT_FALSE(live.currentDrainPerHour(battery(1700, 87, State::acNotCharging)));
    EXPECT_FALSE(live.currentDrainPerHour(battery(1710, 87, State::discharging)));
}
