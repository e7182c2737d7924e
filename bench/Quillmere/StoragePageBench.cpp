// What the storage page costs on the main thread. It follows no snapshot, so a sampling tick with
// the page shown on its overview should cost the model's apply() alone. When the storage model
// changes, the overview derives its whole view again (presenter over a full analysis: 13 kinds, a
// 70-row home listing, cleanup scans of 2,000 entries) and repaints only when it differs; the
// last case paints the whole tab, an upper bound on that repaint. Offscreen.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "App/AppModel.h"
#include "BusyMachine.h"
#include "PageTick.h"
#include "Features/Storage/Overview/OverviewTab.h"
#include "Features/Storage/StoragePage.h"
#include "support/ModelOptions.h"
#include "WidgetBenchMain.h"

using namespace quillmere;
namespace P = StorageOverviewPresenter;

namespace {

struct Analysis {
    std::optional<DiskCapacity> capacity =
        DiskCapacity{.name = "Startup Disk", .total = 1'000'000'000'000, .availableForImportantUse = 300'000'000'000,
                     .availableNow = 300'000'000'000};
    std::optional<ScanResult> scan;
    std::vector<StorageRecord> trend;
    std::map<std::string, CleanupScan> cleanup;
    std::map<std::string, ScanResult> folderScans;
    std::optional<std::vector<FileEntry>> apps;

    Analysis() {
        ScanResult s;
        uint64_t size = 90'000'000'000;
        for (StorageKind kind : allStorageKinds) s.kinds[kind] = {.bytes = size -= 5'000'000'000, .count = 1000};
        std::vector<FolderEntry> home;
        for (int i = 0; i < 70; ++i)
            home.push_back({.path = "/home/robin/folder" + std::to_string(i), .name = "folder" + std::to_string(i),
                            .bytes = 80'000'000'000u - i * 1'000'000'000u, .isDirectory = true});
        home.push_back({.path = "/home/robin/…", .name = "12 smaller items", .isRemainder = true});
        s.listings["/home/robin"] = home;
        for (int i = 0; i < 5; ++i) s.sizeBuckets[i].bytes = s.ageBuckets[i].bytes = 1'000'000'000u * (i + 1);
        for (int i = 0; i < 200; ++i) s.stale.push_back(FileEntry{.path = "/s" + std::to_string(i), .bytes = 1'000'000});
        scan = s;
        for (const char* id : {"trash", "caches", "logs", "pkgcaches"}) {
            CleanupScan c;
            for (int i = 0; i < 2000; ++i) c.entries.push_back({.path = "/c/" + std::to_string(i), .bytes = 100'000});
            cleanup[id] = c;
        }
        for (int i = 0; i < 90; ++i) trend.push_back({.date = 1.8e9 + i * 86400.0, .bytes = 600'000'000'000u + i * 1'000'000u});
    }
    P::Inputs inputs() const {
        return {.capacity = capacity, .scan = scan, .applicationsBytes = 20'000'000'000, .trend = trend,
                .cleanup = cleanup, .folderScans = folderScans, .apps = apps, .home = "/home/robin",
                .downloads = "/home/robin/Downloads", .now = 1.9e9};
    }
};

const P::Locale kLocale{.grouped = [](int64_t n) { return std::to_string(n); },
                        .shortDate = [](Date) { return std::string("12/14/26"); }};

struct Bench {
    test::TempDir dir;
    AppModel model{test::modelOptionsIn(dir)};
    bench::BusyMachine machine{299};

    Bench() {
        model.setWindowVisible(true);
        for (int i = 0; i < 30; ++i) model.apply(next());
        model.settleWorker(30);
    }
    std::shared_ptr<const SystemSnapshot> next() { return std::make_shared<const SystemSnapshot>(machine.next()); }
};

} // namespace

// The sampling tick with the storage page on its overview (PageTick.h's modes: 0 hidden, 1 shown,
// 2 repainting what changed, 3 painting the whole page).
static void BM_StorageTick(benchmark::State& state) {
    Bench b;
    StoragePage page(b.model);
    bench::pageTick(state, page, b.model, [&b] { return b.next(); });
}
BENCHMARK(BM_StorageTick)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The overview's whole view from a full analysis, as every model change derives it.
static void BM_StorageOverviewPresent(benchmark::State& state) {
    Analysis a;
    for (auto _ : state) benchmark::DoNotOptimize(P::present(a.inputs(), kLocale));
}
BENCHMARK(BM_StorageOverviewPresent)->Unit(benchmark::kMicrosecond);

// A model change that leaves the overview's view as it was (the common case: a category scan
// landing with the same sizes), then the whole tab painted.
static void BM_StorageOverviewRefresh(benchmark::State& state) {
    Bench b;
    StoragePage page(b.model);
    page.resize(1000, 760);
    page.show();
    QApplication::processEvents();
    auto* tab = qobject_cast<OverviewTab*>(page.tabWidget());
    QImage image(tab->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        tab->refresh();
        if (state.range(0) == 1) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            tab->render(&painter);
        }
    }
    b.model.settleWorker(30);
}
BENCHMARK(BM_StorageOverviewRefresh)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
