/*
 * Feeds MachineTick from a throwaway directory that plays the root of a Linux file system, so each
 * reading's input is a file the test writes, changes or deletes. A RecordingFrame supplies the
 * tick time and the cadence answers, read() fills a SystemSnapshot, and the assertions look at
 * that snapshot. The processor and disk tests keep one MachineTick over several frames, because it
 * holds the counters the next figure is measured from. Each frame brings a new Cadence, so the
 * first question about a key is answered with true on every tick.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

#include "Engine/Cadence.h"
#include "Engine/MachineTick.h"
#include "Platform/Linux/FileRead.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A frame whose cadence test records what was asked and answers from a real Cadence.
struct RecordingFrame {
    Cadence cadence;
    std::map<std::string, double> asked;
    TickFrame frame;

    // The callback captures this, so a copied or moved RecordingFrame would go on recording into
    // the object it came from.
    RecordingFrame(double t, SamplingDemand demand) {
        frame.now = 1.7e9 + t;
        frame.t = t;
        frame.demand = std::move(demand);
        frame.due = [this, t](const std::string& key, double period) {
            asked[key] = period;
            return cadence.due(key, period, t);
        };
    }
};

void writeStat(const test::TempDir& root, uint64_t user, uint64_t idle) {
    // The fields are user, nice, system and idle. With nice and system at 0, usage is user / (user
    // + idle), so 100 and 100 give 0.5.
    root.write("proc/stat", "cpu  " + std::to_string(user) + " 0 0 " + std::to_string(idle) +
                                "\ncpu0 " + std::to_string(user) + " 0 0 " + std::to_string(idle) +
                                "\nbtime 1700000000\n");
}

} // namespace

TEST(MachineTick, CadenceOfTheSlowerReadings) {
    struct Case { SamplingDemand demand; double volumes; };
    for (const auto& c : std::vector<Case>{{{.windowVisible = true}, 10}, {{.popoverVisible = true}, 10}, {{}, 60}}) {
        test::TempDir root;
        MachineTick tick(FsRoot{root.path()});
        RecordingFrame f(100, c.demand);
        SystemSnapshot s;
        tick.read(f.frame, s);
        // A key that was never asked reads as 0 here, because operator[] inserts it, so a reading
        // that skips its cadence test fails the comparison.
        EXPECT_EQ(f.asked["volumes"], c.volumes);
        EXPECT_EQ(f.asked["netmeta"], 30);
        EXPECT_EQ(f.asked["batteryHealth"], 1800);
    }
}

// A reading that fails is absent, never zeros that pass for an idle machine.
TEST(MachineTick, FailedProcessorReadIsAbsentAndKeepsTheLastGoodCounters) {
    test::TempDir root;
    MachineTick tick(FsRoot{root.path()});
    writeStat(root, 100, 100);
    SystemSnapshot first;
    RecordingFrame f1(100, {});
    tick.read(f1.frame, first);
    ASSERT_TRUE(first.cpu);
    EXPECT_DOUBLE_EQ(first.cpu->usage, 0.5) << "the first tick averages since boot";
    EXPECT_EQ(first.memory, std::nullopt) << "no meminfo in this tree";

    std::filesystem::remove(root / "proc/stat");
    SystemSnapshot failed;
    RecordingFrame f2(102, {});
    tick.read(f2.frame, failed);
    EXPECT_EQ(failed.cpu, std::nullopt);

    writeStat(root, 190, 110); // +90 busy, +10 idle since the last good read
    SystemSnapshot next;
    RecordingFrame f3(104, {});
    tick.read(f3.frame, next);
    // 90 busy of 100 new ticks is 0.9. Had the failed read reset the counters to zero, this would
    // be 190 / 300, about 0.63.
    EXPECT_DOUBLE_EQ(next.cpu->usage, 0.9) << "measured against the last good counters";
}

TEST(MachineTick, DiskRatesFromTheTickClock) {
    test::TempDir root;
    root.mkdir("sys/block/vda/device");
    // Sets sectors read and sectors written, the third and seventh counters after the device name.
    // They count 512-byte units, so 1000 sectors are 512,000 bytes.
    auto diskstats = [&](uint64_t sectorsRead, uint64_t sectorsWritten) {
        root.write("proc/diskstats", "253 0 vda 10 0 " + std::to_string(sectorsRead) + " 5 20 0 " +
                                         std::to_string(sectorsWritten) + " 9 0 0 0\n");
    };
    MachineTick tick(FsRoot{root.path()});
    diskstats(1000, 2000);
    SystemSnapshot a, b, c;
    RecordingFrame f1(10, {});
    tick.read(f1.frame, a);
    EXPECT_EQ(a.disk.readBytesPerSec, 0) << "no previous reading";
    EXPECT_EQ(a.disk.totalRead, 1000u * 512);
    diskstats(1000 + 4 * 1024, 1000); // written went down: a reset, not a negative rate
    RecordingFrame f2(12, {});
    tick.read(f2.frame, b);
    // 4096 more sectors are 2,097,152 bytes, moved in the 2 seconds from t = 10 to t = 12.
    EXPECT_DOUBLE_EQ(b.disk.readBytesPerSec, 4.0 * 1024 * 512 / 2);
    EXPECT_EQ(b.disk.writeBytesPerSec, 0);

    // A tick that cannot read the counters must not become the base of the next rate: read as
    // zeros, every byte since boot would seem moved in one interval.
    std::filesystem::remove(root / "proc/diskstats");
    RecordingFrame f3(14, {});
    tick.read(f3.frame, c);
    // A failed read repeats the last good total instead of dropping to zero.
    EXPECT_EQ(c.disk.totalRead, b.disk.totalRead);
    diskstats(1000 + 8 * 1024, 1000);
    SystemSnapshot d;
    RecordingFrame f4(16, {});
    tick.read(f4.frame, d);
    EXPECT_DOUBLE_EQ(d.disk.readBytesPerSec, 4.0 * 1024 * 512 / 4) << "over the four seconds since the last reading";
}

TEST(MachineTick, BatteryTakesTheMeanOfBatterySensorsWhenItHasNoTemperature) {
    test::TempDir root;
    root.write("sys/class/power_supply/BAT0/type", "Battery\n");
    root.write("sys/class/power_supply/BAT0/present", "1\n");
    root.write("sys/class/power_supply/BAT0/status", "Discharging\n");
    root.write("sys/class/power_supply/BAT0/capacity", "80\n");
    // The battery directory has no temperature file, so the figure comes from these two sensors,
    // which carry the battery's name. They report thousandths of a degree: (30000 + 32000) / 2
    // gives 31.0.
    for (auto [n, milli] : {std::pair{"hwmon0", "30000"}, std::pair{"hwmon1", "32000"}}) {
        root.write(std::string("sys/class/hwmon/") + n + "/name", "BAT0\n");
        root.write(std::string("sys/class/hwmon/") + n + "/temp1_input", std::string(milli) + "\n");
    }
    MachineTick tick(FsRoot{root.path()});
    SystemSnapshot s;
    RecordingFrame f(10, {});
    tick.read(f.frame, s);
    ASSERT_TRUE(s.battery.isPresent);
    ASSERT_TRUE(s.battery.temperatureC);
    EXPECT_DOUBLE_EQ(*s.battery.temperatureC, 31.0);
}

// An nvidia-smi that hangs (its driver in trouble) holds up no tick: the ticks go on while it
// waits, start no second run, and show its figures once it answers.
TEST(MachineTick, AHungNvidiaSMIStallsNoTick) {
    test::TempDir root;
    const std::string gate = root / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // The shell appends its own pid before it opens the gate, so "started" gets one line per run.
    // Opening a FIFO for reading then blocks until a writer opens it, which holds the tool for as
    // long as the test wants.
    const std::string tool = root.write("usr/bin/nvidia-smi", "#!/bin/sh\necho $$ >> '" + root / "started" + "'\nread line < '" +
                                                               gate + "'\necho 'NVIDIA GeForce RTX 3080, 80, 1024'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    MachineTick tick(FsRoot{root.path()});

    SystemSnapshot s;
    for (double t : {100.0, 102.0, 104.0}) {
        RecordingFrame f(t, {.windowVisible = true});
        tick.read(f.frame, s);
        EXPECT_FALSE(s.gpu.utilization) << t;
    }
    const auto started = [&] { return FileRead::file(root / "started").value_or(""); };
    for (int i = 0; i < 6000 && started().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto pid = FileRead::integer(root / "started");
    ASSERT_TRUE(pid) << started();
    // Signal 0 delivers nothing and only tests that the process exists.
    EXPECT_EQ(::kill(static_cast<pid_t>(*pid), 0), 0) << "still waiting";

    // The temporary stream is closed at the end of this statement, which flushes the line and lets
    // the script's read return.
    std::ofstream(gate) << "go\n";
    ASSERT_TRUE(tick.waitForNvidia(60));
    EXPECT_EQ(started(), std::to_string(*pid) + "\n") << "no second run while the first hung";
    RecordingFrame f(106, {.windowVisible = true});
    tick.read(f.frame, s);
    EXPECT_EQ(s.gpu.name, "NVIDIA GeForce RTX 3080");
    EXPECT_EQ(s.gpu.utilization, 0.8);
}
