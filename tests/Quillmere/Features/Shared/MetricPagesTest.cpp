/*
 * Drives the metric pages through a real AppModel fed with synthetic snapshots and checks what
 * they present. machineAt builds one snapshot, Fixture::feed applies a run of them, and
 * Fixture::shown opens a page on the same model, so a later feed reaches a page already on screen.
 * Each test feeds two ticks before it opens a page. Checks read either the presented values,
 * through the page's own shown(), or its child widgets, because a right value behind a hidden
 * widget would still be wrong.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "Features/Battery/BatteryPage.h"
#include "Features/CPU/CPUPage.h"
#include "Features/CPU/CoreGrid.h"
#include "Features/GPU/GPUPage.h"
#include "Features/Network/NetworkPage.h"
#include "Features/Root/PageFactory.h"
#include "Features/Shared/LineList.h"
#include "Features/Thermal/ThermalPage.h"
#include "support/ModelOptions.h"
#include "support/SettingsGuard.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

constexpr Date kStart = 1'800'000'000;

// Wall time and monotonic time both move with t, and the rest is the same on every call, so a
// difference between ticks comes from the test. Writing through s.cpu and s.memory relies on
// SystemSnapshot::empty supplying both.
SystemSnapshot machineAt(double t, double interval = 2) {
    SystemSnapshot s = SystemSnapshot::empty(kStart + t);
    s.interval = interval;
    s.monotonic = 10'000 + t;
    s.cpu->usage = 0.42;
    s.cpu->brand = "Intel Core i7-1265U";
    // Usages run 0.1, 0.2, 0.3, 0.4. The unknown kind matters to the core note test, which starts
    // from a CPU without labelled cores.
    for (int i = 0; i < 4; ++i) s.cpu->cores.push_back({.id = i, .kind = CoreLoad::Kind::unknown, .usage = 0.1 * (i + 1)});
    s.memory->total = 16ull << 30;
    s.memory->used = 9ull << 30;
    // 125,000 bytes a second is 1,000,000 bits a second, so both units give a round figure: 125
    // KB/s and 1.0 Mbps.
    s.network.inRate = 125'000;
    s.network.interfaces = {{.name = "eth0", .displayName = "eth0", .kind = InterfaceStats::Kind::ethernet, .inRate = 125'000,
                             .isUp = true, .isPrimary = true}};
    // Firefox comes first but uses less CPU, 0.2 against 0.6, so a list ranked by CPU has to
    // reverse the input order. By memory the order would be the other way round.
    s.applications = {{.key = "/usr/share/applications/firefox-esr.desktop", .name = "Firefox ESR", .pids = {10, 11},
                       .cpu = 0.2, .memory = 3ull << 30},
                      {.key = "exe:bash", .name = "bash", .pids = {12}, .cpu = 0.6, .memory = 20ull << 20}};
    return s;
}

// The directory is declared before the model, so the model is destroyed first, while its files
// still have a place.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));

    Fixture() { model->setWindowVisible(true); }
    // Runs before the members are destroyed, so the worker is settled while the model and its
    // directory still exist.
    ~Fixture() { model->settleWorker(10); }

    // The change edits each snapshot after the defaults and before the model gets it. It does not
    // carry over: the next feed starts from machineAt again.
    void feed(int ticks, const std::function<void(SystemSnapshot&)>& change = {}) {
        for (int i = 0; i < ticks; ++i) {
            // The count in fed continues across calls: feed(2) gives t = 0 and 2, and a following
            // feed(1) gives t = 4. Only the very first snapshot has interval 0, having no earlier
            // one to measure from.
            SystemSnapshot s = machineAt(2.0 * (fed + i), fed + i == 0 ? 0 : 2);
            if (change) change(s);
            model->apply(s);
        }
        fed += ticks;
    }
    template <typename Page>
    std::unique_ptr<Page> shown() {
        // The page is built on the fixture's model, so it must be destroyed before the fixture.
        // The tests declare it after f, which ensures that.
        auto page = std::make_unique<Page>(*model);
        page->resize(1000, 800);
        page->show();
        QApplication::processEvents();
        return page;
    }
    int fed = 0;
};

// Reads the ids through the list's own model from the top row down, so the result is the displayed
// order and not that of the snapshot.
std::vector<std::string> keys(const LineList& list) {
    std::vector<std::string> out;
    for (int r = 0; r < list.model()->rowCount(); ++r) out.push_back(list.lineAt(list.model()->index(r, 0))->id);
    return out;
}

} // namespace

TEST(MetricPages, EachIsBuiltForItsPageAndSamplesItsKeyWhileShown) {
    for (Page page : {Page::cpu, Page::memory, Page::gpu, Page::disk, Page::network, Page::battery, Page::thermal}) {
        // A new fixture for each page keeps one page's demand out of the next page's check.
        Fixture f;
        f.feed(2);
        std::unique_ptr<QWidget> widget(PageFactory::create(page, *f.model, nullptr));
        ASSERT_TRUE(dynamic_cast<MetricPage*>(widget.get())) << toString(page) << " is still a placeholder";
        widget->resize(1000, 800);
        widget->show();
        // Compares the whole set, so an extra key fails as well as a missing one. No events are
        // processed in between: showing and hiding must change the demand at once.
        EXPECT_EQ(f.model->demand().pages, (std::set<std::string>{std::string(toString(page))})) << toString(page);
        widget->hide();
        EXPECT_TRUE(f.model->demand().pages.empty()) << toString(page);
    }
}

TEST(MetricPages, CPUFollowsTicksAndItsRowsOpenTheApplication) {
    Fixture f;
    f.feed(2);
    auto page = f.shown<CPUPage>();
    EXPECT_EQ(page->shown().usage.value, "42%");
    EXPECT_EQ(page->subtitleLabel()->text(), QStringLiteral("Intel Core i7-1265U"));
    EXPECT_EQ(page->cores()->cores().size(), 4u);
    EXPECT_TRUE(page->cores()->cores()[0].sparkline);

    f.feed(1, [](SystemSnapshot& s) { s.cpu->usage = 0.9; });
    EXPECT_EQ(page->shown().usage.value, "90%");

    // This reference is used again after the next feed, so the page has to update its list in
    // place, not replace it.
    LineList& apps = *page->apps();
    EXPECT_EQ(keys(apps), (std::vector<std::string>{"exe:bash", "/usr/share/applications/firefox-esr.desktop"}));
    EXPECT_EQ(apps.height(), 2 * apps.style().rowHeight) << "as tall as its rows, never scrolling";
    // The busiest changes places: the rows keep their keys and the table their new order.
    f.feed(1, [](SystemSnapshot& s) { s.applications[0].cpu = 1.5; });
    // Firefox now has 1.5 against the 0.6 of bash and moves up.
    EXPECT_EQ(keys(apps), (std::vector<std::string>{"/usr/share/applications/firefox-esr.desktop", "exe:bash"}));

    // Taken after the reorder, so row 1 is bash. A rectangle from before would still hit row 1,
    // but the expected key depends on the new order.
    const QRect second = apps.visualRect(apps.model()->index(1, 0));
    QTest::mouseClick(apps.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::applications);
    EXPECT_EQ(f.model->navigation().selectedAppKey(), std::optional<std::string>("exe:bash"));
}

TEST(MetricPages, NetworkRedrawsItsRatesWhenTheUnitChanges) {
    // Declared before the fixture so that it outlives the model whose settings the test changes.
    test::SettingsGuard guard;
    Fixture f;
    f.feed(2);
    auto page = f.shown<NetworkPage>();
    EXPECT_EQ(page->shown().download.value, "125 KB/s");
    f.model->settings().setRateUnit(RateUnit::bits);
    QApplication::processEvents();
    EXPECT_EQ(page->shown().download.value, "1.0 Mbps") << "without waiting for a tick";
    // The upload reads 0 bps because machineAt sets only the incoming rate.
    EXPECT_EQ(page->shown().interfaces.at(0).rates, "\u2193 1.0 Mbps  \u2191 0 bps");
}

TEST(MetricPages, BatteryShowsItsEmptyStateUntilABatteryAppears) {
    Fixture f;
    f.feed(2);
    auto page = f.shown<BatteryPage>();
    auto* empty = page->findChild<EmptyState*>();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(page->shown().empty);

    f.feed(1, [](SystemSnapshot& s) {
        s.battery = {.isPresent = true, .percent = 18, .state = BatterySnapshot::State::discharging, .onAC = false};
    });
    // The pointer found before the battery appeared is used again: the page hides its empty state
    // and keeps the widget.
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(page->shown().charge.value, "18%");
    EXPECT_EQ(page->shown().charge.hue, Hues::high);
    auto* charge = page->findChild<BigFigure*>();
    ASSERT_TRUE(charge);
    EXPECT_TRUE(charge->isVisible());
    EXPECT_EQ(charge->value(), QStringLiteral("18%"));
}

// A machine with no graphics card and nothing measuring heat: each page says so once, in one
// empty state, and shows its cards again when the area appears (a dGPU woken, a module loaded).
TEST(MetricPages, AbsentAreasShowOneEmptyStateEach) {
    Fixture f;
    f.feed(2, [](SystemSnapshot& s) { s.gpu.name.reset(); });
    // A widget counts as visible only when its ancestors are too, so the count means something
    // only for a page that has been shown.
    auto visibleCards = [](const QWidget& page) {
        int n = 0;
        for (const Card* card : page.findChildren<Card*>())
            if (card->isVisible()) ++n;
        return n;
    };
    auto gpu = f.shown<GPUPage>();
    auto thermal = f.shown<ThermalPage>();
    for (const MetricPage* page : {static_cast<MetricPage*>(gpu.get()), static_cast<MetricPage*>(thermal.get())}) {
        const auto states = page->findChildren<EmptyState*>();
        // findChildren also returns hidden widgets, so this proves there is one empty state in
        // total, not just one on view. It must hold before states[0] is read.
        ASSERT_EQ(states.size(), 1u);
        EXPECT_TRUE(states[0]->isVisible());
        EXPECT_EQ(visibleCards(*page), 0);
    }
    EXPECT_FALSE(gpu->subtitleLabel() && gpu->subtitleLabel()->isVisible()) << "said once: no subtitle as well";

    f.feed(1, [](SystemSnapshot& s) {
        s.gpu = {.name = "Radeon 780M", .utilization = 0.3};
        s.thermal = {.state = ThermalLevel::nominal, .cpuTemperature = 48};
    });
    for (const MetricPage* page : {static_cast<MetricPage*>(gpu.get()), static_cast<MetricPage*>(thermal.get())}) {
        // Dereferenced without a check because the first loop established that each page has an
        // empty state, which should now be hidden.
        EXPECT_FALSE(page->findChild<EmptyState*>()->isVisible());
        EXPECT_GT(visibleCards(*page), 0);
    }
    EXPECT_EQ(thermal->shown().cpu.value, "48 \u00B0C");
    EXPECT_EQ(gpu->shown().utilization->value, "30%");
}

// The note on E and P labels shows on a hybrid CPU only.
TEST(MetricPages, CPUCoreNoteOnlyOnAHybridCPU) {
    Fixture f;
    f.feed(2);
    auto page = f.shown<CPUPage>();
    auto noteShown = [&] {
        for (const UnavailableNote* note : page->findChildren<UnavailableNote*>())
            if (note->isVisible()) return true;
        return false;
    };
    EXPECT_FALSE(noteShown()) << "cores C0…C3";
    // One efficiency core among three of unknown kind is enough to bring up the note.
    f.feed(1, [](SystemSnapshot& s) { s.cpu->cores[3].kind = CoreLoad::Kind::efficiency; });
    EXPECT_TRUE(noteShown());
}
