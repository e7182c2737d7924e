/*
 * Builds a synthetic snapshot once and then advances it in place on each call, so a benchmark can
 * feed a long, repeatable series without reading a real system. Loads depend only on the tick
 * count and an application's index, which makes two runs with the same count see the same values.
 */
#pragma once

#include <cmath>

#include <fmt/format.h>

#include "Models/SystemSnapshot.h"

namespace quillmere::bench {

// A machine with `count` applications on 2 s ticks: most near idle, a few busy, writing or
// downloading, memory creeping up, so every per-application rule has work to do.
struct BusyMachine {
    SystemSnapshot snapshot;
    double monotonic = 100'000;
    double wall = 1'800'000'000;
    int tick = 0;

    explicit BusyMachine(int count) {
        snapshot.memory->total = 32ull << 30;
        snapshot.disk.volumes = {{.name = "Startup Disk", .mountPoint = "/", .total = 500'000'000'000,
                                  .available = 200'000'000'000, .isRoot = true}};
        snapshot.battery = {.isPresent = true, .percent = 80, .state = BatterySnapshot::State::discharging};
        snapshot.thermal.cpuTemperature = 55;
        snapshot.applications.push_back({.key = "system", .name = "Linux System", .pids = {1}, .memory = 2ull << 30});
        for (int i = 0; i < count; ++i)
            snapshot.applications.push_back({.key = fmt::format("exe:app-{}", i), .name = fmt::format("App {}", i),
                                             .pids = {1000 + i}, .memory = (200ull + i) << 20});
    }

    // The reference is to the one stored snapshot, which the next call overwrites; a caller that
    // needs an earlier tick must copy it.
    const SystemSnapshot& next() {
        monotonic += 2;
        wall += 2;
        ++tick;
        snapshot.timestamp = wall;
        snapshot.monotonic = monotonic;
        snapshot.interval = 2;
        for (size_t i = 0; i < snapshot.applications.size(); ++i) {
            auto& a = snapshot.applications[i];
            // Stays between 0 and 1, with the index as phase so that applications do not peak
            // together; idle CPU therefore moves between 0.02 and 0.07.
            const double wobble = 0.5 + 0.5 * std::sin(0.01 * tick + static_cast<double>(i));
            a.cpu = i % 20 == 0 ? 1.2 : 0.02 + 0.05 * wobble;
            a.memory += i % 10 == 0 ? 200'000 : 0;
            a.diskWriteRate = i % 25 == 0 ? 70e6 : 1e5 * wobble;
            if (i % 2 == 0) a.netInRate = 2e5 * wobble;
        }
        // Integer division drops one percent every 600 ticks, which is 20 minutes of simulated
        // time.
        snapshot.battery.percent = 80 - tick / 600;
        return snapshot;
    }
};

} // namespace quillmere::bench
