#include <benchmark/benchmark.h>

#include <QApplication>

#include "App/AppModel.h"
#include "BusyMachine.h"
#include "MenuBar/PopoverOverviewTab.h"
#include "MenuBar/PopoverView.h"
#include "MenuBar/StatusBarController.h"
#include "MenuBar/TrayHostWatcher.h"
#include "MenuBar/TrayIconRenderer.h"
#include "support/ModelOptions.h"

using namespace quillmere;

namespace {

SystemSnapshot everyReading() {
    SystemSnapshot s = SystemSnapshot::empty(1'800'000'000);
    s.interval = 2;
    s.cpu->usage = 0.37;
    s.memory = {.total = 32ull << 30, .used = 21ull << 30};
    s.gpu.utilization = 0.12;
    s.network = {.inRate = 1'234'567, .outRate = 98'765};
    s.disk.readBytesPerSec = 45'000'000;
    s.disk.writeBytesPerSec = 3'200'000;
    s.thermal.cpuTemperature = 58;
    s.battery = {.isPresent = true, .percent = 77, .systemPowerW = 11.4};
    return s;
}

// The combined item with all eight metrics (ten columns): the figures, then the image at 2x.
void BM_CombinedImageOfEightMetrics(benchmark::State& state) {
    const SystemSnapshot s = everyReading();
    std::vector<MenuBarItemConfig> all;
    for (auto m : allMenuMetrics) all.push_back({.metric = m, .enabled = true});
    const qreal dpr = static_cast<qreal>(state.range(0));
    for (auto _ : state) {
        const auto item = TrayFigures::item(MenuBarLayout::combined, std::nullopt, all, s, true, TemperatureSource::cpu);
        QImage image = TrayIconRenderer::render(item, Qt::black, dpr);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CombinedImageOfEightMetrics)->ArgName("dpr")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One tick as the open popover's overview tab takes it: the presenter over 300 s of live series,
// then the rows updated in place (painting is the toolkit's, on its own schedule). The model's own
// work on the snapshot is left out.
void BM_PopoverOverviewTick(benchmark::State& state) {
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    bench::BusyMachine machine(150);
    for (int i = 0; i < 150; ++i) model.apply(machine.next());
    // Hidden, so applying a snapshot leaves the tab to the timed call.
    PopoverView popover(model, [](std::optional<Page>) {});
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        machine.snapshot.cpu->usage = 0.2 + 0.01 * (++tick % 50);
        machine.snapshot.network.inRate = 1000.0 * tick;
        model.apply(machine.next());
        state.ResumeTiming();
        popover.overviewTab().refresh();
    }
}
BENCHMARK(BM_PopoverOverviewTick)->Unit(benchmark::kMicrosecond);

// One tick of the tray as the program takes it with the default items (CPU and memory): the
// figures, the colour for the panel, the image when they changed, the icon and its tooltip.
void BM_TrayTick(benchmark::State& state) {
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    TrayHostWatcher host(TrayHostWatcher::fixed(false));
    StatusBarController controller(model, [](std::optional<Page>) {}, &host);
    // The timed call does what a snapshot would have set off.
    QObject::disconnect(&model, &AppModel::snapshotApplied, &controller, nullptr);
    bench::BusyMachine machine(150);
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        machine.snapshot.cpu->usage = 0.2 + 0.01 * (++tick % 50); // a new figure every tick
        model.apply(machine.next());
        state.ResumeTiming();
        controller.update();
    }
}
BENCHMARK(BM_TrayTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
