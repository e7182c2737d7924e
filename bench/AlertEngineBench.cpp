#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <malloc.h>

#include "Alerts/AlertEngine.h"
#include "BusyMachine.h"

using namespace quillmere;

namespace {

// Bytes the allocator has handed out and not had back: what the engine's series really hold,
// unlike the resident size, which keeps pages freed by an earlier run.
double heapInUseKiB() { return static_cast<double>(mallinfo2().uordblks) / 1024; }

void BM_AlertEngineEvaluate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    bench::BusyMachine machine(count);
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
