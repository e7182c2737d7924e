// What the settings page costs on the main thread: a tick with the page shown (it listens to no
// snapshot, so this should be the model's apply() alone, beside the same tick with no page);
// opening the page with the real services (the /proc mount table and the PATH looked up); and
// switching to each tab, laid out and painted. Offscreen.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "App/AppModel.h"
#include "BusyMachine.h"
#include "Features/Settings/SettingsPage.h"
#include "support/ModelOptions.h"
#include "WidgetBenchMain.h"

using namespace quillmere;
using Tab = SettingsPresenter::SettingsTab;

namespace {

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

void render(QWidget& page, QImage& image) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    page.render(&painter);
}

} // namespace

// page 0: apply() with no page; 1: with the settings page shown, events processed.
static void BM_SettingsTick(benchmark::State& state) {
    Bench b;
    std::unique_ptr<SettingsPage> page;
    if (state.range(0) == 1) {
        page = std::make_unique<SettingsPage>(b.model);
        page->resize(1000, 760);
        page->show();
    }
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = b.next();
        state.ResumeTiming();
        b.model.apply(std::move(snapshot));
        QApplication::processEvents();
    }
    b.model.settleWorker(30);
}
BENCHMARK(BM_SettingsTick)->ArgName("page")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Built, shown on General, laid out and painted once.
static void BM_SettingsOpen(benchmark::State& state) {
    Bench b;
    QImage image(QSize(1000, 760), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SettingsPage page(b.model);
        page.resize(1000, 760);
        page.show();
        QApplication::processEvents();
        render(page, image);
    }
}
BENCHMARK(BM_SettingsOpen)->Unit(benchmark::kMillisecond);

// From General to the tab, laid out and painted (tab 0 goes to General from Data).
static void BM_SettingsTabSwitch(benchmark::State& state) {
    Bench b;
    SettingsPage page(b.model);
    page.resize(1000, 760);
    page.show();
    QApplication::processEvents();
    QImage image(QSize(1000, 760), QImage::Format_ARGB32_Premultiplied);
    const auto tab = SettingsPresenter::allTabs.at(static_cast<size_t>(state.range(0)));
    const Tab from = tab == Tab::general ? Tab::data : Tab::general;
    for (auto _ : state) {
        state.PauseTiming();
        page.selectTab(from);
        QApplication::processEvents();
        state.ResumeTiming();
        page.selectTab(tab);
        QApplication::processEvents();
        render(page, image);
    }
}
BENCHMARK(BM_SettingsTabSwitch)->ArgName("tab")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
