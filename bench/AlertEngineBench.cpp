#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <malloc.h>

#include "Alerts/AlertEngine.h"

using namespace quillmere;

namespace {

// Bytes the allocator has handed out and not had back: what the engine's series really hold,
// unlike the resident size, which keeps pages freed by an earlier run.
double heapInUseKiB() { return static_cast<double>(mallinfo2().uordblks) / 1024; }

// A machine with `count` applications on 2 s ticks: most near idle, a few busy, writing or
// downloading, memory creeping up, so every per-application rule has work to do.
struct Machine {
    SystemSnapshot snapshot;
    double monotonic = 100'000;
    double wall = 1'800'000'000;
    int tick = 0;

    explicit Machine(int count) {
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

    const SystemSnapshot& next() {
        monotonic += 2;
        wall += 2;
        ++tick;
        snapshot.timestamp = wall;
        snapshot.monotonic = monotonic;
        snapshot.interval = 2;
        for (size_t i = 0; i < snapshot.applications.size(); ++i) {
            auto& a = snapshot.applications[i];
            const double wobble = 0.5 + 0.5 * std::sin(0.01 * tick + static_cast<double>(i));
            a.cpu = i % 20 == 0 ? 1.2 : 0.02 + 0.05 * wobble;
            a.memory += i % 10 == 0 ? 200'000 : 0;
            a.diskWriteRate = i % 25 == 0 ? 70e6 : 1e5 * wobble;
            if (i % 2 == 0) a.netInRate = 2e5 * wobble;
        }
        snapshot.battery.percent = 80 - tick / 600;
        return snapshot;
    }
};

void BM_AlertEngineEvaluate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Machine machine(count);
    const double heapBefore = heapInUseKiB();
    AlertEngine engine;
    size_t fired = 0;

    // An hour of 2 s ticks first, so every window is full when the measured calls run.
    constexpr int kHour = 1800;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kHour; ++i) fired += engine.evaluate(machine.next()).size();
    const double hourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double heapAfterHour = heapInUseKiB();
    const auto afterHour = engine.footprint();

    for (auto _ : state) {
        auto alerts = engine.evaluate(machine.next());
        fired += alerts.size();
        benchmark::DoNotOptimize(alerts);
    }

    // Held after the first hour, and at the end (series keep filling up to their longest age, 3 h).
    const auto atEnd = engine.footprint();
    state.counters["hourMeanUs"] = hourSeconds / kHour * 1e6;
    state.counters["hourPoints"] = static_cast<double>(afterHour.points);
    state.counters["hourHeapKiB"] = heapAfterHour - heapBefore;
    state.counters["endHours"] = (kHour + static_cast<double>(state.iterations())) * 2 / 3600;
    state.counters["endPoints"] = static_cast<double>(atEnd.points);
    state.counters["endHeapKiB"] = heapInUseKiB() - heapBefore;
    state.counters["stamps"] = static_cast<double>(atEnd.cooldownStamps);
    state.counters["alerts"] = static_cast<double>(fired);
}

} // namespace

BENCHMARK(BM_AlertEngineEvaluate)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);
