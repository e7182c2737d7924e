// What a tick costs the processes and applications pages on the main thread: 1,000 processes of
// 150 applications at 1 Hz, a few of them changing, starting and ending each tick. The presenter
// alone; the model's apply() with the page built but hidden, then shown and refreshing on it; then
// with the repaint the tick causes; and, as an upper bound, with the whole page painted again.
// "everyChanged" ticks change every process's CPU figure, as on a busy machine. Offscreen, at the
// screen's pixel ratio; run with QT_SCALE_FACTOR=2 for a 2× screen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <QApplication>

#include <fmt/format.h>

#include "App/AppModel.h"
#include "Features/Applications/ApplicationsPage.h"
#include "Features/Processes/ProcessesPage.h"
#include "Features/Processes/ProcessesPresenter.h"
#include "support/ModelOptions.h"
#include "PageTick.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

constexpr int kProcesses = 1000;
constexpr int kApplications = 150;

// 1,000 processes, pid ascending as /proc lists them. Each tick five change their figures, two
// start (with new pids) and two end; with `everyChanged`, every CPU figure moves.
struct ProcessMachine {
    SystemSnapshot snapshot;
    int32_t nextPid = 2000;
    int tick = 0;
    bool everyChanged = false;

    ProcessMachine() {
        snapshot.memory->total = 32ull << 30;
        for (int a = 0; a < kApplications; ++a)
            snapshot.applications.push_back({.key = fmt::format("/usr/share/applications/app-{}.desktop", a),
                                             .name = fmt::format("App {}", a), .memory = (300ull + a) << 20});
        for (int i = 0; i < kProcesses; ++i) add();
        regroup();
    }

    void add() {
        const int32_t pid = nextPid++;
        const int a = pid % kApplications;
        snapshot.processes.push_back({.pid = pid, .name = fmt::format("proc-{}", pid), .user = "robin", .uid = 1000,
                                      .cpu = 0.001 * (pid % 7), .memory = (10ull + pid % 90) << 20,
                                      .appKey = snapshot.applications[static_cast<size_t>(a)].key});
    }

    void regroup() {
        for (auto& a : snapshot.applications) a.pids.clear();
        for (const auto& p : snapshot.processes)
            snapshot.applications[static_cast<size_t>(p.pid % kApplications)].pids.push_back(p.pid);
        snapshot.processCount = static_cast<int64_t>(snapshot.processes.size());
    }

    std::shared_ptr<const SystemSnapshot> next() {
        ++tick;
        snapshot.timestamp = 1'800'000'000 + tick;
        snapshot.monotonic = 100'000 + tick;
        snapshot.interval = 1;
        auto& ps = snapshot.processes;
        for (int k = 0; k < 5; ++k) {
            auto& p = ps[static_cast<size_t>((tick * 37 + k * 101) % static_cast<int>(ps.size()))];
            p.cpu = 0.01 * ((tick + k) % 90);
            p.memory += 4096;
        }
        if (everyChanged)
            for (size_t i = 0; i < ps.size(); ++i) ps[i].cpu = 0.001 * static_cast<double>((tick + i) % 50);
        ps.erase(ps.begin() + (tick * 13) % 900);
        ps.erase(ps.begin() + (tick * 29) % 900);
        add();
        add();
        regroup();
        for (size_t i = 0; i < snapshot.applications.size(); ++i) {
            auto& a = snapshot.applications[i];
            a.cpu = 0.02 + 0.05 * (0.5 + 0.5 * std::sin(0.1 * tick + static_cast<double>(i)));
            a.memory += i % 10 == 0 ? 200'000 : 0;
        }
        return std::make_shared<const SystemSnapshot>(snapshot);
    }
};

struct Bench {
    test::TempDir dir;
    AppModel model{test::modelOptionsIn(dir)};
    ProcessMachine machine;

    Bench() {
        model.setWindowVisible(true);
        for (int i = 0; i < 10; ++i) model.apply(machine.next());
        model.settleWorker(30);
    }
};

template <typename Page>
void pageTick(benchmark::State& state, Bench& b, bool everyChanged) {
    b.machine.everyChanged = everyChanged;
    Page page(b.model);
    bench::pageTick(state, page, b.model, [&b] { return b.machine.next(); });
}

} // namespace

static void BM_ProcessesPresenter(benchmark::State& state) {
    Bench b;
    const ProcessesPresenter::Contains contains = [](const std::string& text, const std::string& part) {
        return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
    };
    for (auto _ : state) {
        auto rows = ProcessesPresenter::rows(b.model.snapshot(), "", contains, [](const std::string& key) { return key; });
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ProcessesPresenter)->Unit(benchmark::kMicrosecond);

static void BM_ProcessesTick(benchmark::State& state) {
    Bench b;
    pageTick<ProcessesPage>(state, b, false);
}
BENCHMARK(BM_ProcessesTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

static void BM_ProcessesTickEveryChanged(benchmark::State& state) {
    Bench b;
    pageTick<ProcessesPage>(state, b, true);
}
BENCHMARK(BM_ProcessesTickEveryChanged)->ArgName("page")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_ApplicationsTick(benchmark::State& state) {
    Bench b;
    pageTick<ApplicationsPage>(state, b, false);
}
BENCHMARK(BM_ApplicationsTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
