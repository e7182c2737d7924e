// What the alerts and sessions pages cost on the main thread. The alerts page reacts only when an
// alert fires (its list of 40 rows is laid out again, the rules kept) and never on a quiet tick;
// the sessions page redraws its elapsed figure once a second while recording. The presenters
// alone, then the page's work with the repaint it causes (offscreen, at the screen's pixel ratio).
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>

#include <fmt/format.h>

#include "App/AppModel.h"
#include "Features/Alerts/AlertsPage.h"
#include "Features/Alerts/AlertsPresenter.h"
#include "Features/Sessions/SessionDetailPresenter.h"
#include "Features/Sessions/SessionsPage.h"
#include "PageTick.h"
#include "support/ModelOptions.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

Alert alert(int i) {
    return {.id = UUID::random(), .date = 1'800'000'000.0 + i, .kind = AlertKind::sustainedCPU,
            .severity = i % 3 == 0 ? AlertSeverity::critical : AlertSeverity::warning,
            .title = fmt::format("App {} has used a lot of CPU for 10 min", i),
            .body = "It averaged 140% of a core. Quit it if you don't need it."};
}

std::vector<Alert> alerts(int count) {
    std::vector<Alert> out;
    for (int i = count - 1; i >= 0; --i) out.push_back(alert(i));
    return out;
}

const AlertsPresenter::Locale kLocale{.timeOfDay = &AlertsPage::timeOfDay,
                                      .number = &AlertsPage::localNumber,
                                      .scientific = &AlertsPage::localScientific,
                                      .fits = [](const std::string& text) { return text.size() <= 7; }};

// A quiet machine's snapshot each second: nothing fires.
struct Quiet {
    SystemSnapshot snapshot;
    int tick = 0;
    std::shared_ptr<const SystemSnapshot> next() {
        ++tick;
        snapshot.timestamp = 1'800'000'000 + tick;
        snapshot.monotonic = 100'000 + tick;
        snapshot.interval = 1;
        snapshot.cpu->usage = 0.05 + 0.001 * (tick % 10);
        return std::make_shared<const SystemSnapshot>(snapshot);
    }
};

struct Bench {
    test::TempDir dir;
    AppModel model{test::modelOptionsIn(dir)};
    Quiet machine;
    Bench() {
        model.setWindowVisible(true);
        model.alerts().handle(alerts(300));
        for (int i = 0; i < 5; ++i) model.apply(machine.next());
        model.settleWorker(30);
    }
};

} // namespace

static void BM_AlertsPresenter(benchmark::State& state) {
    const auto list = alerts(300);
    const auto rules = AlertRule::defaults();
    for (auto _ : state) benchmark::DoNotOptimize(AlertsPresenter::present(list, rules, true, kLocale));
}
BENCHMARK(BM_AlertsPresenter)->Unit(benchmark::kMicrosecond);

// A quiet tick with the page hidden (0), shown (1), and repainting (2).
static void BM_AlertsTick(benchmark::State& state) {
    Bench b;
    AlertsPage page(b.model);
    bench::pageTick(state, page, b.model, [&b] { return b.machine.next(); });
}
BENCHMARK(BM_AlertsTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A new alert at the top of "Recent": the rows laid out again and painted.
static void BM_AlertsNewAlert(benchmark::State& state) {
    Bench b;
    AlertsPage page(b.model);
    page.resize(1000, 760);
    page.show();
    QApplication::processEvents();
    int i = 1000;
    for (auto _ : state) {
        b.model.alerts().handle({alert(++i)});
        QApplication::processEvents();
    }
    b.model.settleWorker(30);
}
BENCHMARK(BM_AlertsNewAlert)->Unit(benchmark::kMicrosecond);

static void BM_SessionDetailPresenter(benchmark::State& state) {
    SessionSummary s;
    s.name = "Build";
    s.end = 3600;
    s.gpu = SessionSummary::Stat{0.3, 0.9};
    for (int i = 0; i < 25; ++i)
        s.apps.push_back({.key = fmt::format("exe:app{}", i), .name = fmt::format("App {}", i),
                          .cpuSeconds = 1000.0 / (i + 1), .peakMemory = 1e9});
    s.launchedApps = {"Calendar", "Terminal"};
    for (auto _ : state) benchmark::DoNotOptimize(SessionDetailPresenter::present(s));
}
BENCHMARK(BM_SessionDetailPresenter)->Unit(benchmark::kMicrosecond);

// The once-a-second redraw while recording, with the figure's repaint.
static void BM_SessionsClock(benchmark::State& state) {
    Bench b;
    b.model.startSession("Build");
    SessionsPage page(b.model);
    page.resize(1000, 760);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        page.requestRefresh();
        QApplication::processEvents();
    }
    b.model.stopSession();
    b.model.settleWorker(30);
}
BENCHMARK(BM_SessionsClock)->Unit(benchmark::kMicrosecond);

// A tick of the model while recording, the page shown (1) and repainting (2).
static void BM_SessionsTick(benchmark::State& state) {
    Bench b;
    b.model.startSession("Build");
    SessionsPage page(b.model);
    bench::pageTick(state, page, b.model, [&b] { return b.machine.next(); });
    b.model.stopSession();
}
BENCHMARK(BM_SessionsTick)->ArgName("page")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
