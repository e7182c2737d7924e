// What a storage file list of 10,000 rows costs on the main thread: filling it, and one frame of
// scrolling (the scroll step and the repaint of the rows it brings into view). Offscreen, at the
// screen's pixel ratio; run with QT_SCALE_FACTOR=2 for a 2× screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

// Rows as a large-files list shows them: ticks, a subtitle, a date, a chip, varied types.
std::vector<FileRowItem> rows(int count) {
    static const char* extensions[] = {"iso", "zip", "mp4", "pdf", "flac", "deb", "jpg", "tar.gz", "odt", ""};
    static const StorageKind kinds[] = {StorageKind::installers, StorageKind::archives, StorageKind::video,
                                        StorageKind::documents, StorageKind::audio, StorageKind::installers,
                                        StorageKind::images, StorageKind::archives, StorageKind::documents,
                                        StorageKind::other};
    std::vector<FileRowItem> items;
    items.reserve(static_cast<size_t>(count));
    const Date now = Clock::now();
    for (int i = 0; i < count; ++i) {
        const int t = i % 10;
        const std::string name = "a-file-with-a-longer-name-" + std::to_string(i) + (*extensions[t] ? "." : "") + extensions[t];
        items.push_back({.row = {.path = "/home/robin/Downloads/folder-" + std::to_string(i % 37) + "/" + name,
                                 .name = name, .bytes = 1'000'000 + static_cast<uint64_t>(i) * 7919, .kind = kinds[t],
                                 .date = now - 86400.0 * (i % 400), .dateLabel = "Last opened",
                                 .subtitle = "~/Downloads/folder-" + std::to_string(i % 37)},
                         .selected = i % 7 == 0, .toggles = true, .removes = true});
    }
    return items;
}

} // namespace

// Handing 10,000 rows to the list (a reset) and laying them out.
static void BM_FileRowListFill(benchmark::State& state) {
    FileRowList list;
    list.resize(1000, 700);
    list.show();
    QApplication::processEvents();
    const auto items = rows(10'000);
    for (auto _ : state) {
        list.model()->setItems(items);
        list.model()->setMaxBytes(100'000'000);
        list.doItemsLayout();
    }
}
BENCHMARK(BM_FileRowListFill)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the step, then the viewport painted. `step` in pixels: 40 is a wheel
// notch's worth, 700 a page. whole 1: every visible row painted again (an upper bound); 0: what
// the view itself repaints after the step (it moves the rows already drawn).
static void BM_FileRowListScrollFrame(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    const bool whole = state.range(1) != 0;
    FileRowList list;
    list.resize(1000, 700); // a list filling the tab of a 1240 × 800 window
    list.show();
    list.model()->setItems(rows(10'000));
    list.model()->setMaxBytes(100'000'000);
    QApplication::processEvents();
    QScrollBar* bar = list.verticalScrollBar();
    int frames = 0;
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        if (whole) list.viewport()->repaint();
        else QApplication::processEvents();
        ++frames;
    }
    state.counters["rows"] = list.model()->rowCount();
    state.counters["frames"] = frames;
}
BENCHMARK(BM_FileRowListScrollFrame)
    ->ArgNames({"step", "whole"})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({700, 1})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
