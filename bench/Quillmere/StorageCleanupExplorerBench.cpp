// What the cleanup and explorer tabs cost on the main thread when the model announces a change:
// the cleanup tab read again and laid out over a model holding 300 cache entries (one row open),
// the explorer's presenter over a full listing (70 rows and the remainder), and one frame of the
// space map (48 tiles painted). Offscreen, at the screen's pixel ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include "App/Storage/StorageModel.h"
#include "Features/Storage/Cleanup/CleanupTab.h"
#include "Features/Storage/Explorer/ExplorerPresenter.h"
#include "Features/Storage/Explorer/TreemapView.h"
#include "WidgetBenchMain.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// A home under /tmp whose cache holds `count` entries, removed at the end.
struct BenchHome {
    std::string root;
    explicit BenchHome(int count) {
        std::string pattern = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        for (int i = 0; i < count; ++i) {
            fs::create_directories(root + "/.cache/app" + std::to_string(i));
            std::ofstream(root + "/.cache/app" + std::to_string(i) + "/data") << std::string(static_cast<size_t>(100 + i), 'x');
        }
    }
    ~BenchHome() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

bool settle(StorageModel& model) {
    QElapsedTimer clock;
    clock.start();
    int quiet = 0;
    while (clock.elapsed() < 60'000) {
        QApplication::processEvents();
        quiet = model.workersIdle() ? quiet + 1 : 0;
        if (quiet >= 3) return true;
    }
    return false;
}

std::vector<FolderEntry> listing() {
    std::vector<FolderEntry> out;
    for (int i = 0; i < 70; ++i)
        out.push_back({.path = "/home/robin/item" + std::to_string(i), .name = "A folder named " + std::to_string(i),
                       .bytes = 1'000'000'000ull / static_cast<uint64_t>(i + 1), .fileCount = 1234 * i,
                       .isDirectory = i % 2 == 0, .kind = allStorageKinds[static_cast<size_t>(i) % allStorageKinds.size()]});
    out.push_back({.path = "/home/robin/(rest)", .name = "312 smaller items", .bytes = 20'000'000, .isRemainder = true});
    return out;
}

} // namespace

// The model said something changed: sections, rows and the selection bar read again and laid out.
static void BM_CleanupTabRefresh(benchmark::State& state) {
    BenchHome home(300);
    StorageModel model(StorageModel::Setup{.env = Env::make(home.root), .confirmer = {}, .systemRoot = {.path = home.root + "/none"}});
    CleanupTab tab(model);
    tab.resize(1000, 700);
    tab.show();
    model.autoScan();
    settle(model);
    std::set<std::string> selection;
    for (int i = 0; i < 300; i += 3) selection.insert(home.root + "/.cache/app" + std::to_string(i));
    bool flip = false;
    for (auto _ : state) {
        // A tick of ticks: the selection changes, so the rows, the bar and the figure are read again.
        flip = !flip;
        model.setCleanupSelection(flip ? selection : std::set<std::string>{});
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CleanupTabRefresh)->Unit(benchmark::kMicrosecond);

static void BM_ExplorerPresenter(benchmark::State& state) {
    const auto entries = listing();
    auto grouped = [](int64_t n) { return std::to_string(n); };
    for (auto _ : state) {
        auto rows = ExplorerPresenter::rows(entries, grouped);
        auto summary = ExplorerPresenter::summary(entries);
        auto crumbs = ExplorerPresenter::crumbs("/home/robin", "/home/robin/Projects/quillmere/build", "Home");
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(summary);
        benchmark::DoNotOptimize(crumbs);
    }
}
BENCHMARK(BM_ExplorerPresenter)->Unit(benchmark::kMicrosecond);

// One frame of the map at the explorer's size: 48 tiles with their labels.
static void BM_TreemapFrame(benchmark::State& state) {
    TreemapView map;
    map.resize(960, 320);
    map.setEntries(listing());
    map.show();
    QApplication::processEvents();
    for (auto _ : state) map.repaint();
    state.counters["tiles"] = static_cast<double>(map.tiles().size());
}
BENCHMARK(BM_TreemapFrame)->Unit(benchmark::kMicrosecond);

// The pointer moving from one tile to the next: the two tiles painted again.
static void BM_TreemapHover(benchmark::State& state) {
    TreemapView map;
    map.resize(960, 320);
    map.setEntries(listing());
    map.show();
    QApplication::processEvents();
    const auto& tiles = map.tiles();
    size_t i = 0;
    for (auto _ : state) {
        const Rect& r = tiles[i++ % tiles.size()].rect;
        QMouseEvent move(QEvent::MouseMove, QPointF(r.x + r.width / 2, r.y + r.height / 2), QPointF(), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&map, &move);
        // The queued updates of the two tiles are painted here.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TreemapHover)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
