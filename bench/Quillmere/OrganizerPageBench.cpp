// What the organizer page costs on the main thread. It follows no snapshot, so a sampling tick
// costs it nothing; its "tick" is a click in the file table: the presenter over a folder of 500
// items, then the page's refresh after a tick box changes, with and without the repaint. Offscreen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <QApplication>

#include "App/AppModel.h"
#include "App/Organizer/CollatorOrder.h"
#include "BusyMachine.h"
#include "Features/Organizer/OrganizerPage.h"
#include "Features/Organizer/OrganizerPresenter.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/TempDir.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

constexpr const char* kExtensions[] = {"pdf", "png", "jpg", "zip", "mp3", "docx", "csv", "qqq", "dmg", "crdownload"};

// A folder of `count` items: mixed kinds, a few unknown or unfinished, ten sub-folders.
OrganizePlan plan(int count) {
    OrganizePlan p{.root = "/home/robin/Downloads", .grouping = OrganizeGrouping::kindAndMonth, .moves = {}, .skipped = {}};
    for (int i = 0; i < count; ++i) {
        const std::string ext = kExtensions[i % 10];
        const std::string name = "File " + std::to_string(i) + "." + ext;
        if (ext == "qqq" || ext == "crdownload" || i % 50 == 0) {
            p.skipped.push_back({.name = name, .path = p.root + "/" + name,
                                 .reason = i % 50 == 0 ? SkipReason::folder : SkipReason::unknownType,
                                 .bytes = i % 50 == 0 ? std::nullopt : std::optional<uint64_t>(1000 + i),
                                 .modified = 1.7e9 - i * 3600.0});
            continue;
        }
        const auto category = ext == "png" || ext == "jpg" ? FileCategory::images
                              : ext == "zip"               ? FileCategory::archives
                              : ext == "mp3"               ? FileCategory::audio
                              : ext == "dmg"               ? FileCategory::installers
                              : ext == "csv"               ? FileCategory::spreadsheets
                                                           : FileCategory::documents;
        const std::string folder = std::string(toString(category)) + "/2024-0" + std::to_string(1 + i % 6);
        p.moves.push_back({.source = p.root + "/" + name, .category = category, .relativeFolder = folder,
                           .destination = p.root + "/" + folder + "/" + name, .bytes = 20'000ull * (i + 1),
                           .modified = 1.7e9 - i * 3600.0});
    }
    return p;
}

} // namespace

static void BM_OrganizerPreviewPresenter(benchmark::State& state) {
    const OrganizerState s{.phase = OrganizerPhase::preview, .folder = "/home/robin/Downloads", .plan = plan(500)};
    const OrganizerPresenter::Context context{.home = "/home/robin", .order = CollatorOrder::make(), .shortDate = {}};
    const OrganizerPresenter::SortOrder order{{OrganizerPresenter::Column::destination, true},
                                              {OrganizerPresenter::Column::name, true}};
    for (auto _ : state) {
        auto view = OrganizerPresenter::preview(s, order, context);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_OrganizerPreviewPresenter)->Unit(benchmark::kMicrosecond);

// 0: a sampling tick with the page shown (it does nothing); 1: a tick-box click refreshing the
// page over 500 items; 2: and repainting.
static void BM_OrganizerTick(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    test::TempDir dir;
    test::TempDir folder;
    for (int i = 0; i < 500; ++i) {
        // Old enough to move: the organizer leaves files changed in the last 30 s alone.
        const auto path = folder.write("File " + std::to_string(i) + "." + kExtensions[i % 10], std::string(i % 7, 'x'));
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    }
    AppModel model(test::modelOptionsIn(dir));
    model.setWindowVisible(true);
    model.organizer().choose(folder.path(), OrganizeGrouping::kind);
    test::waitFor([&] { return model.organizer().plan().has_value() && !model.organizer().scanning(); }, 30000);
    OrganizerPage page(model);
    page.resize(1000, 760);
    page.show();
    QApplication::processEvents();
    bench::BusyMachine machine{50};
    const std::string source = model.organizer().plan()->moves.front().source;
    bool ticked = true;
    for (auto _ : state) {
        if (mode == 0) {
            state.PauseTiming();
            auto shared = std::make_shared<const SystemSnapshot>(machine.next());
            state.ResumeTiming();
            model.apply(std::move(shared));
            continue;
        }
        ticked = !ticked;
        model.organizer().setTicked(source, ticked);
        if (mode == 2) QApplication::processEvents();
    }
    model.settleWorker(30);
}
BENCHMARK(BM_OrganizerTick)->ArgName("click")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
