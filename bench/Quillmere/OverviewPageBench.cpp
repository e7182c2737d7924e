// What a tick costs the overview and health pages on the main thread: the presenter alone; the
// model's apply() with the page built but hidden, then shown and refreshing on it; then with the
// repaint the tick causes (what changed, through the window's backing store); and, as an upper
// bound, with the whole page painted again. Offscreen, at the screen's pixel ratio; run with
// QT_SCALE_FACTOR=2 for a 2× screen.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>

#include "App/AppModel.h"
#include "BusyMachine.h"
#include "PageTick.h"
#include "Features/Health/HealthPage.h"
#include "Features/Overview/OverviewPage.h"
#include "Features/Overview/OverviewPresenter.h"
#include "support/ModelOptions.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

// 300 applications after ten minutes of 2 s ticks, with the window open.
struct Bench {
    test::TempDir dir;
    AppModel model{test::modelOptionsIn(dir)};
    bench::BusyMachine machine{299};

    Bench() {
        model.setWindowVisible(true);
        machine.snapshot.cpu->brand = "Intel Core i7-1265U";
        machine.snapshot.cpu->logicalCoreCount = 12;
        machine.snapshot.thermal.fans = {{.id = 0, .rpm = 1800}};
        for (int i = 0; i < 300; ++i) model.apply(next());
        model.settleWorker(30);
    }
    std::shared_ptr<const SystemSnapshot> next() {
        const SystemSnapshot& s = machine.next();
        machine.snapshot.cpu->usage = 0.3 + 0.002 * (machine.tick % 100);
        machine.snapshot.network.inRate = 1000.0 * (machine.tick % 50);
        return std::make_shared<const SystemSnapshot>(s);
    }
};

template <typename Page>
void pageTick(benchmark::State& state, Page& page, Bench& b) {
    bench::pageTick(state, page, b.model, [&b] { return b.next(); });
}

} // namespace

// The overview's presenter for one snapshot: tiles, the nine applications that fit, footer, pill.
static void BM_OverviewPresenter(benchmark::State& state) {
    Bench b;
    const OverviewPresenter::Machine machine{.osName = "Debian GNU/Linux 12 (bookworm)"};
    for (auto _ : state) {
        const SystemSnapshot& s = b.model.snapshot();
        auto tiles = OverviewPresenter::tiles(s);
        auto apps = OverviewPresenter::apps(s, 9);
        auto footer = OverviewPresenter::footer(s, machine);
        auto status = OverviewPresenter::overallStatus(b.model.health());
        benchmark::DoNotOptimize(tiles);
        benchmark::DoNotOptimize(apps);
        benchmark::DoNotOptimize(footer);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_OverviewPresenter)->Unit(benchmark::kMicrosecond);

// page 0: apply() with the page built but hidden; 1: shown, refreshing; 2: and repainting what
// changed; 3: and painting the whole page.
static void BM_OverviewTick(benchmark::State& state) {
    Bench b;
    OverviewPage page(b.model);
    pageTick(state, page, b);
}
BENCHMARK(BM_OverviewTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

static void BM_HealthTick(benchmark::State& state) {
    Bench b;
    HealthPage page(b.model);
    pageTick(state, page, b);
}
BENCHMARK(BM_HealthTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
