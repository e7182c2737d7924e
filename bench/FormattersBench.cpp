#include <benchmark/benchmark.h>

#include "Utilities/Formatters.h"
#include "Utilities/RollingSeries.h"

using namespace quillmere;

// Formatting runs for every figure the tray and the visible page redraw on a tick.
static void BM_FormatRate(benchmark::State& state) {
    double v = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Formatters::rate(v));
        v = v * 1.37 + 1;
        if (v > 1e12) v = 1234.5;
    }
}
BENCHMARK(BM_FormatRate);

static void BM_RollingSeriesAppend(benchmark::State& state) {
    RollingSeries series(3600, 0);
    double t = 0;
    for (auto _ : state) {
        series.append(t * 0.01, t);
        t += 2;
    }
}
BENCHMARK(BM_RollingSeriesAppend);
