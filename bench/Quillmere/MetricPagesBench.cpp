// What one tick costs each metric page (battery, thermal, CPU, memory, GPU, disk, network) on a
// large machine: 300 applications, 128 cores with a full minute of history, 600 processes with 40
// connections, a dozen volumes, interfaces and sensors. First each presenter alone; then the
// page's share of the model's apply() while shown, with the repaint the tick causes (offscreen,
// through the window's backing store).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <QApplication>
#include <QImage>

#include "App/AppModel.h"
#include "BusyMachine.h"
#include "Features/Battery/BatteryPage.h"
#include "Features/CPU/CPUPage.h"
#include "Features/CPU/CoreGrid.h"
#include "Features/Disk/DiskPage.h"
#include "Features/GPU/GPUPage.h"
#include "Features/Memory/MemoryPage.h"
#include "Features/Network/NetworkPage.h"
#include "Features/Thermal/ThermalPage.h"
#include "WidgetBenchMain.h"
#include "support/ModelOptions.h"
#include "Features/Battery/BatteryPresenter.h"
#include "Features/CPU/CPUPresenter.h"
#include "Features/Disk/DiskPresenter.h"
#include "Features/GPU/GPUPresenter.h"
#include "Features/Memory/MemoryPresenter.h"
#include "Features/Network/NetworkPresenter.h"
#include "Features/Thermal/ThermalPresenter.h"
#include "Utilities/Formatters.h"

using namespace quillmere;

namespace {

// The input for the presenter benchmarks: one snapshot filled to a large machine's size, plus the
// figures a presenter takes beside the snapshot (battery history, daily totals, network totals).
// The constructor does the filling once; after that only the tick advances, so the list sizes set
// here decide what the benchmarks measure.
struct Machine {
    bench::BusyMachine busy{299};
    std::vector<TimedValue> battery;
    DailyUsage daily{.today = {.diskRead = 4e9, .diskWrite = 2e9, .netIn = 9e9, .netOut = 1e9},
                     .cpuAverageToday = 0.21,
                     .gpuToday = DailyUsage::GPUStats{.avg = 0.1, .peak = 0.8},
                     .typicalDrainPerHour = 9.5};
    Totals launch{.netIn = 3e8, .netOut = 4e7};
    // Handed to the CPU presenter as a count, not as the histories themselves. It equals the
    // number of cores the constructor adds.
    size_t coreHistories = 128;

    Machine() {
        SystemSnapshot& s = busy.snapshot;
        s.cpu->brand = "AMD EPYC 9554 64-Core Processor";
        for (int i = 0; i < 128; ++i)
            s.cpu->cores.push_back({.id = i, .kind = CoreLoad::Kind::unknown, .usage = 0.005 * i});
        s.memory->used = 20ull << 30;
        s.memory->app = 14ull << 30;
        s.gpu = {.name = "Radeon RX 6800", .utilization = 0.4, .memoryInUse = 3ull << 30, .perAppAvailable = true};
        // Free space grows by 80 GB a volume: volume 0 is full and volume 11 has 880 GB of 1 TB
        // free. From a fourteenth volume on, the free space would exceed the total.
        for (int i = 0; i < 12; ++i)
            s.disk.volumes.push_back({.name = fmt::format("Volume {}", i), .mountPoint = fmt::format("/mnt/v{}", i),
                                      .fileSystem = "ext4", .total = 1'000'000'000'000, .available = 80'000'000'000ull * i});
        // Even numbers are up and odd ones down, and the primary interface, eth0, has no incoming
        // traffic, so busy, idle and down interfaces all occur.
        for (int i = 0; i < 8; ++i)
            s.network.interfaces.push_back({.name = fmt::format("eth{}", i), .displayName = fmt::format("eth{}", i),
                                            .kind = InterfaceStats::Kind::ethernet, .inRate = 1e5 * i, .isUp = i % 2 == 0,
                                            .isPrimary = i == 0});
        for (int i = 0; i < 600; ++i) s.processes.push_back({.pid = 1000 + i, .name = fmt::format("proc-{}", i)});
        // The pids step by 15 from 1000, so the last is 1585 and each connection belongs to a
        // different one of the 600 processes above (1000 to 1599). Adding connections or removing
        // processes can break that match. Every third connection, starting with the first, is
        // "Closing".
        for (int i = 0; i < 40; ++i)
            s.connections.push_back({.pid = 1000 + 15 * i, .proto = "TCP", .localPort = static_cast<uint16_t>(40000 + i),
                                     .remoteAddress = "203.0.113.9", .remotePort = 443,
                                     .state = i % 3 ? "Established" : "Closing"});
        // The cast takes the group from a number, 0 to 7, so 24 sensors put three in each group.
        // It depends on the enum's numbering, so a change there changes this spread.
        for (int i = 0; i < 24; ++i)
            s.thermal.sensors.push_back({.key = fmt::format("hwmon{}/temp1", i),
                                         .group = static_cast<SensorReading::Group>(i % 8), .celsius = 35.0 + i});
        // The second fan leaves its minimum and maximum unset, so a fan with a range and one
        // without are both presented.
        s.thermal.fans = {{.id = 0, .rpm = 1800, .minRPM = 600, .maxRPM = 4800}, {.id = 1, .rpm = 2100}};
        s.thermal.hasFans = true;
        // 150 readings two seconds apart span 298 s, while the charge falls from 80 to 78.51.
        for (int i = 0; i < 150; ++i) battery.push_back({1'800'000'000.0 + 2 * i, 80 - 0.01 * i});
        // Every application draws power and uses the GPU, so those rankings have full lists to cut.
        for (size_t i = 0; i < s.applications.size(); ++i) {
            // The cycles of 37 here and 53 below give the two rankings different orders, with ties
            // in each: applications 5 and 42 both get 0.05 W.
            s.applications[i].powerW = 0.01 * static_cast<double>(i % 37);
            s.applications[i].gpu = 0.001 * static_cast<double>(i % 53);
        }
        // One tick once everything is filled in, for the benchmarks that read busy.snapshot
        // directly without ticking it themselves.
        busy.next();
    }
    // Not a plain accessor: each call moves the machine on by a tick. Read busy.snapshot where the
    // input has to stay the same.
    const SystemSnapshot& snapshot() { return busy.next(); }
};

// Times one presenter, called with the machine and a fresh tick each iteration. Making the tick is
// paused out; building the view and freeing it at the end of the iteration are both counted.
template <typename Present>
void run(benchmark::State& state, Present present) {
    Machine m;
    for (auto _ : state) {
        state.PauseTiming();
        const SystemSnapshot& s = m.snapshot();
        state.ResumeTiming();
        auto view = present(m, s);
        benchmark::DoNotOptimize(view);
    }
}

} // namespace

static void BM_BatteryPresenter(benchmark::State& state) {
    run(state, [](Machine& m, const SystemSnapshot& s) { return BatteryPresenter::present(s, m.battery, m.daily); });
}
BENCHMARK(BM_BatteryPresenter)->Unit(benchmark::kMicrosecond);

static void BM_ThermalPresenter(benchmark::State& state) {
    run(state, [](Machine&, const SystemSnapshot& s) { return ThermalPresenter::present(s.thermal, !s.gpu.isAbsent()); });
}
BENCHMARK(BM_ThermalPresenter)->Unit(benchmark::kMicrosecond);

static void BM_CPUPresenter(benchmark::State& state) {
    run(state, [](Machine& m, const SystemSnapshot& s) { return CPUPresenter::present(s, 0.3, m.coreHistories, m.daily); });
}
BENCHMARK(BM_CPUPresenter)->Unit(benchmark::kMicrosecond);

static void BM_MemoryPresenter(benchmark::State& state) {
    run(state, [](Machine&, const SystemSnapshot& s) { return MemoryPresenter::present(s); });
}
BENCHMARK(BM_MemoryPresenter)->Unit(benchmark::kMicrosecond);

static void BM_GPUPresenter(benchmark::State& state) {
    run(state, [](Machine& m, const SystemSnapshot& s) { return GPUPresenter::present(s, m.daily); });
}
BENCHMARK(BM_GPUPresenter)->Unit(benchmark::kMicrosecond);

static void BM_DiskPresenter(benchmark::State& state) {
    run(state, [](Machine& m, const SystemSnapshot& s) { return DiskPresenter::present(s, m.daily); });
}
BENCHMARK(BM_DiskPresenter)->Unit(benchmark::kMicrosecond);

static void BM_NetworkPresenter(benchmark::State& state) {
    run(state, [](Machine& m, const SystemSnapshot& s) {
        // The presenter takes no rate unit as an argument, so the shared setting is fixed here
        // rather than left to whatever ran before. The assignment is inside the timed part.
        Formatters::rateUnit = RateUnit::bytes;
        return NetworkPresenter::present(s, m.daily, m.launch);
    });
}
BENCHMARK(BM_NetworkPresenter)->Unit(benchmark::kMicrosecond);

// A view compared with the one shown, as a page does before it repaints anything.
static void BM_CPUViewUnchanged(benchmark::State& state) {
    // The machine isn't ticked in the loop, so both views come from the same input and the
    // comparison meets no changed figure to stop at early. The time includes building the second
    // view.
    Machine m;
    const auto shown = CPUPresenter::present(m.busy.snapshot, 0.3, m.coreHistories, m.daily);
    for (auto _ : state) {
        auto view = CPUPresenter::present(m.busy.snapshot, 0.3, m.coreHistories, m.daily);
        benchmark::DoNotOptimize(view == shown);
    }
}
BENCHMARK(BM_CPUViewUnchanged)->Unit(benchmark::kMicrosecond);

namespace {

// The model after ten minutes of 2 s ticks of that machine, with the window open.
struct Model {
    // Declared before the model so that it is created first and destroyed last: the model's
    // options point into this directory.
    test::TempDir dir;
    AppModel model{test::modelOptionsIn(dir)};
    Machine machine;

    // The window is marked visible before the first tick, so all 300 are applied in that state.
    // All of this runs before a benchmark's timed loop.
    Model() {
        model.setWindowVisible(true);
        for (int i = 0; i < 300; ++i) model.apply(next());
        model.settleWorker(30);
    }
    // Ticks the machine, then overwrites some figures, in that order so that these values are the
    // ones that stand. The result is a copy, so a snapshot the model still holds isn't changed by
    // the next tick. Callers pause the timer around this call to keep the copy out of the figures.
    std::shared_ptr<const SystemSnapshot> next() {
        SystemSnapshot& s = machine.busy.snapshot;
        machine.busy.next();
        // Every core and the machine move a little each tick, as on a real machine.
        for (auto& c : s.cpu->cores) c.usage = 0.05 + 0.9 * (0.5 + 0.5 * std::sin(0.1 * machine.busy.tick + static_cast<double>(c.id)));
        // These three figures cycle over 100, 50 and 7 ticks, so each differs from the tick
        // before. At tick 107 they are 0.314, 7000 and 1,000,000.
        s.cpu->usage = 0.3 + 0.002 * (machine.busy.tick % 100);
        s.network.inRate = 1000.0 * (machine.busy.tick % 50);
        s.disk.writeBytesPerSec = 5e5 * (machine.busy.tick % 7);
        return std::make_shared<const SystemSnapshot>(s);
    }
};

// apply() with the page shown and refreshing (mode 1), and repainting what the tick changed (2).
template <typename Page>
void pageTick(benchmark::State& state) {
    Model m;
    // Declared after the model it refers to, so it is destroyed first.
    Page page(m.model);
    page.resize(1000, 760); // the page area of a 1240 × 800 window
    page.show();
    // Handles the first layout and paint now, so that the first timed tick doesn't pay for them.
    QApplication::processEvents();
    const bool repaint = state.range(0) == 2;
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = m.next();
        state.ResumeTiming();
        m.model.apply(std::move(snapshot));
        // Without this, repaints the tick asks for stay queued and go uncounted. The difference
        // between modes 2 and 1 is therefore the cost of handling events, painting included.
        if (repaint) QApplication::processEvents();
    }
    m.model.settleWorker(30);
}

} // namespace

// The core grid of 128 cores with a minute of history each, 1000 px wide (seven columns,
// nineteen rows): painting every row, and the five rows a scrolled page shows.
static void BM_CoreGridPaint(benchmark::State& state) {
    Machine m;
    // Passed to the grid by address, so it has to outlive the grid; being declared first ensures
    // that.
    const std::vector<std::vector<double>> histories(128, std::vector<double>(60, 0.4));
    const auto view = CPUPresenter::present(m.busy.snapshot, 0.3, histories.size(), m.daily);
    CoreGrid grid;
    grid.resize(1000, 10);
    grid.setCores(view.cores, &histories);
    // The height can only be asked for once the cores are set, as it depends on their number: 128
    // cores in seven columns fill 18 rows and leave two for a nineteenth.
    grid.resize(1000, grid.heightForWidth(1000));
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    // An argument of 0 exposes the whole grid; 5 exposes a strip five cells and their gaps high.
    // The image has the full size either way, so only the exposed region differs.
    const QRegion exposed = state.range(0) ? QRegion(0, 0, 1000, static_cast<int>(state.range(0) * (grid.cellHeight() + CoreGrid::kGap)))
                                           : QRegion(grid.rect());
    for (auto _ : state) grid.render(&image, {}, exposed);
    state.counters["cells"] = static_cast<double>(grid.paintedCells());
}
BENCHMARK(BM_CoreGridPaint)->ArgName("rows")->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

// The model's own apply(), with no page, for subtracting from the page ticks.
static void BM_ModelApplyAlone(benchmark::State& state) {
    // Uses the same model, history and ticks as pageTick, so the two times can be subtracted.
    Model m;
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = m.next();
        state.ResumeTiming();
        m.model.apply(std::move(snapshot));
    }
    m.model.settleWorker(30);
}
BENCHMARK(BM_ModelApplyAlone)->Unit(benchmark::kMicrosecond);

// Mode 1 less BM_ModelApplyAlone gives the page's own share of a tick. Name() replaces the default
// name, which would be built from the template's.
BENCHMARK_TEMPLATE(pageTick, CPUPage)->Name("BM_CPUPageTick")->ArgName("paint")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(pageTick, MemoryPage)->Name("BM_MemoryPageTick")->ArgName("paint")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(pageTick, GPUPage)->Name("BM_GPUPageTick")->ArgName("paint")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(pageTick, DiskPage)->Name("BM_DiskPageTick")->ArgName("paint")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(pageTick, NetworkPage)->Name("BM_NetworkPageTick")->ArgName("paint")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(pageTick, BatteryPage)->Name("BM_BatteryPageTick")->ArgName("paint")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(pageTick, ThermalPage)->Name("BM_ThermalPageTick")->ArgName("paint")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
