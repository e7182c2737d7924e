#include <benchmark/benchmark.h>

#include "Engine/Cadence.h"
#include "Engine/SystemTick.h"
#include "Utilities/Time.h"

using namespace quillmere;

namespace {

// One full tick of this machine as the engine runs it; slower readings follow their real
// cadence against the monotonic clock, as they would between ticks.
void runTicks(benchmark::State& state, SamplingDemand demand, SamplingSettings settings = {}) {
    SystemTick tick;
    Cadence cadence;
    double last = 0;
    for (auto _ : state) {
        TickFrame frame;
        frame.now = Clock::now();
        frame.t = Monotonic::now();
        frame.interval = last > 0 ? frame.t - last : 0;
        last = frame.t;
        frame.demand = demand;
        frame.settings = settings;
        frame.due = [&](const std::string& key, double period) { return cadence.due(key, period, frame.t); };
        benchmark::DoNotOptimize(tick.build(frame));
    }
}

void BM_TickHidden(benchmark::State& state) { runTicks(state, {}); }
// Other users' processes (root's included) left out by the setting.
void BM_TickHiddenOwnOnly(benchmark::State& state) { runTicks(state, {}, {.includeSystemProcesses = false}); }
void BM_TickWindow(benchmark::State& state) { runTicks(state, {.windowVisible = true, .pages = {"cpu"}}); }

// Every slower reading on every tick: the worst case.
void BM_TickAllSlowReadings(benchmark::State& state) {
    SystemTick tick;
    for (auto _ : state) {
        TickFrame frame;
        frame.now = Clock::now();
        frame.t = Monotonic::now();
        frame.demand = {.windowVisible = true};
        frame.due = [](const std::string&, double) { return true; };
        benchmark::DoNotOptimize(tick.build(frame));
    }
}

} // namespace

BENCHMARK(BM_TickHidden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickHiddenOwnOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickAllSlowReadings)->Unit(benchmark::kMicrosecond);
