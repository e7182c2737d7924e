#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>

#include "App/AppModel.h"
#include "BusyMachine.h"
#include "support/ModelOptions.h"

using namespace quillmere;

namespace {

// apply() as the main thread runs it once per tick, with 300 application keys, after ten minutes
// of 2 s ticks have filled the live series and the alert engine's windows. window 0: nothing
// visible (insights and health every sixth tick); 1: the window is open (every tick).
void BM_AppModelApply(benchmark::State& state) {
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    model.setWindowVisible(state.range(0) == 1);
    if (state.range(1) == 1) model.startSession("bench");

    bench::BusyMachine machine(299); // and "system"
    machine.snapshot.memory->used = 20ull << 30;
    machine.snapshot.cpu->cores.resize(16);
    machine.snapshot.cpu->logicalCoreCount = 16;
    machine.snapshot.thermal.fans = {{.id = 0, .rpm = 1800}};
    auto next = [&] {
        const SystemSnapshot& s = machine.next();
        machine.snapshot.cpu->usage = 0.3 + 0.002 * (machine.tick % 100);
        return std::make_shared<const SystemSnapshot>(s); // made on the engine's thread in the program
    };
    for (int i = 0; i < 300; ++i) model.apply(next());
    model.settleWorker(30);

    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = next();
        state.ResumeTiming();
        model.apply(std::move(snapshot));
    }
    model.settleWorker(30);
    state.counters["alerts"] = static_cast<double>(model.alerts().alerts().size());
}
BENCHMARK(BM_AppModelApply)
    ->ArgNames({"window", "recording"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
