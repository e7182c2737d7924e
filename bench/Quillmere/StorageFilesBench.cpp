// What the storage file lists cost on the main thread when the user types into the filter or the
// model publishes a result: the tab's presenter over the largest lists a scan keeps (400 in an
// analysis, 1,500 in a folder scan), and the list of those rows handed to its first page and
// painted. Offscreen, at the screen's pixel ratio.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "App/Storage/StorageModel.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Files/FileListLocale.h"
#include "Features/Storage/Files/FolderTabPresenter.h"
#include "Features/Storage/Files/LargeFilesPresenter.h"
#include "Features/Storage/Files/RemovableList.h"
#include "Features/Storage/Files/TabColumn.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

const std::string kHome = "/home/robin";

ScanResult scan(int files) {
    static const StorageKind kinds[] = {StorageKind::installers, StorageKind::archives, StorageKind::video,
                                        StorageKind::documents, StorageKind::audio, StorageKind::images};
    ScanResult result{.root = kHome + "/Downloads"};
    const Date now = Clock::now();
    for (int i = 0; i < files; ++i) {
        const std::string folder = kHome + "/Downloads/folder-" + std::to_string(i % 37);
        result.largest.push_back(FileEntry::make(folder + "/file-" + std::to_string(i) + ".bin", std::nullopt,
                                                 200'000'000 - static_cast<uint64_t>(i) * 7919, now - 86400.0 * (i % 400),
                                                 std::nullopt, kinds[i % 6], false));
        result.kinds[kinds[i % 6]].bytes += result.largest.back().bytes;
        result.kinds[kinds[i % 6]].count += 1;
    }
    result.stale = result.largest;
    return result;
}

} // namespace

// The large-files tab's view of 400 rows, for a search (range 1) or none, sorted by name (range 2)
// or size.
static void BM_LargeFilesPresent(benchmark::State& state) {
    const std::optional<ScanResult> result = scan(400);
    const std::optional<std::vector<FileEntry>> apps;
    ListFilter filter{.search = state.range(0) ? "folder-1" : "", .sort = state.range(1) ? SortKey::name : SortKey::size};
    for (auto _ : state) {
        auto view = LargeFilesPresenter::present({.mode = FilesMode::largest, .scan = &result, .apps = &apps,
                                                  .filter = filter, .home = kHome, .now = Clock::now()},
                                                 FileListLocale::rules());
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_LargeFilesPresent)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);

// The folder tab's view of a folder scan's 1,500 largest files in All Files.
static void BM_FolderTabPresent(benchmark::State& state) {
    const ScanResult result = scan(1500);
    ListFilter filter{.sort = state.range(0) ? SortKey::name : SortKey::size};
    for (auto _ : state) {
        auto view = FolderTabPresenter::present({.folder = StoragePagePresenter::downloads({.download = kHome + "/Downloads"}),
                                                 .scan = &result, .filter = filter, .byItem = false, .home = kHome,
                                                 .now = Clock::now()},
                                                FileListLocale::rules());
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_FolderTabPresent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// New rows handed to the list (its first page of 150 built) and the tab's column painted, as after
// a keystroke.
static void BM_RemovableListRows(benchmark::State& state) {
    StorageModel store;
    TabColumn column(QStringLiteral("Large Files")); // as in the tabs: the list is as tall as its rows, the column scrolls
    auto* list = new RemovableList(store, &column);
    column.add(list);
    column.resize(1000, 700);
    column.show();
    const auto result = scan(1500);
    std::vector<FileRowData> a, b;
    for (const auto& entry : result.largest) a.push_back(FolderTabPresenter::fileRow(entry, kHome));
    b.assign(a.begin() + 1, a.end() - 1);
    std::reverse(b.begin(), b.end()); // not a mere removal: the list is rebuilt
    QApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        list->setRows(flip ? a : b, {});
        column.repaint();
        flip = !flip;
    }
}
BENCHMARK(BM_RemovableListRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
