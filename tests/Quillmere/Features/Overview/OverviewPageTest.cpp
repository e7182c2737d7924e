/*
 * Drives the overview and health pages with a real model and invented snapshots, then reads back
 * what the widgets show and where clicks lead. Fixture owns the model and its temporary directory;
 * feed pushes laptopAt snapshots through AppModel::apply, and pages built on that model take their
 * content from it. Some tests build the page before the first sample to see its waiting state,
 * others after it. Clicks end in the model's Navigation, which the tests read instead of a page
 * change on screen. The expected texts follow from the laptop's figures, so a change there reaches
 * several tests.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "App/AppModel.h"
#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/SurfaceButton.h"
#include "DesignSystem/Text.h"
#include "Features/Health/HealthPage.h"
#include "Features/Overview/DeviceFooter.h"
#include "Features/Overview/InsightsBell.h"
#include "Features/Overview/OverviewPage.h"
#include "Features/Overview/StatusPill.h"
#include "Features/Overview/TopApplications.h"
#include "Features/Root/RootLayout.h"
#include "Features/Root/RootView.h"
#include "support/ModelOptions.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

constexpr Date kStart = 1'800'000'000;

// A laptop with a full startup disk and one application holding most of the memory.
SystemSnapshot laptopAt(double t, double interval = 2) {
    SystemSnapshot s = SystemSnapshot::empty(kStart + t);
    s.interval = interval;
    // Moves by the same t as the date, so successive samples are equally far apart on both clocks.
    s.monotonic = 10'000 + t;
    // Usage is a fraction while the battery percentage is already on a 0 to 100 scale: 0.42 is
    // shown as "42%" and 64 as "64%".
    s.cpu->usage = 0.42;
    s.cpu->brand = "Intel Core i7-1265U";
    s.cpu->logicalCoreCount = 12;
    s.memory->total = 16ull << 30;
    s.memory->used = 9ull << 30;
    s.battery = {.isPresent = true, .percent = 64, .state = BatterySnapshot::State::discharging, .onAC = false};
    // 4 of 500 GB leaves 0.8% free, which makes storage the category the status pill and its
    // detail are expected to lead with.
    s.disk.volumes.push_back({.name = "Startup Disk", .mountPoint = "/", .total = 500'000'000'000,
                              .available = 4'000'000'000, .isRoot = true});
    // Firefox's 3 GiB against bash's 20 MiB is about 99% of what the applications hold, though
    // only a third of the 9 GiB in use.
    s.applications = {{.key = "/usr/share/applications/firefox-esr.desktop", .name = "Firefox ESR", .pids = {10, 11},
                       .cpu = 0.2, .memory = 3ull << 30, .isRunningApp = true},
                      {.key = "exe:bash", .name = "bash", .pids = {12}, .cpu = 0, .memory = 20ull << 20}};
    return s;
}

struct Fixture {
    // Declared before the model and so destroyed after it: the directory outlives the model that
    // was given it.
    test::TempDir dir;
    std::unique_ptr<AppModel> model;

    Fixture() {
        model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
        model->setWindowVisible(true); // health and insights on every tick
    }
    // The destructor body runs before the members go, so the worker settles while both the model
    // and the directory still exist.
    ~Fixture() { model->settleWorker(10); }

    void feed(int ticks) {
        // The first sample has no predecessor and gets interval 0: feed(3) gives t = 0, 2, 4 with
        // intervals 0, 2, 2. Every call starts again at t = 0, so a second call on the same
        // fixture would step time backwards.
        for (int i = 0; i < ticks; ++i) model->apply(laptopAt(2.0 * i, i == 0 ? 0 : 2));
    }
    // A page as the root view shows it: the page area of a 1240 × 800 window.
    template <typename Page>
    std::unique_ptr<Page> shown() {
        // The page is built on the fixture's model, so it must be destroyed first; tests get this
        // by declaring the Fixture before the page.
        auto page = std::make_unique<Page>(*model);
        page->resize(1000, 800);
        page->show();
        return page;
    }
};

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

} // namespace

TEST(OverviewPage, WaitsForTheFirstSampleThenShowsSevenTilesWithABattery) {
    Fixture f;
    auto shownPage = f.shown<OverviewPage>();
    OverviewPage& page = *shownPage;
    EXPECT_FALSE(page.content()->isVisible());
    ASSERT_NE(page.measuringLine(), nullptr);
    EXPECT_TRUE(page.measuringLine()->isVisible());

    // The page is already on screen here, so it has to swap the measuring line for the content in
    // response to the model, not at construction.
    f.feed(3);
    EXPECT_TRUE(page.content()->isVisible());
    EXPECT_FALSE(page.measuringLine()->isVisible());
    ASSERT_EQ(page.tiles().size(), 7u);
    EXPECT_EQ(page.tiles()[6]->data().title, QStringLiteral("Battery"));
    EXPECT_EQ(page.tiles()[6]->data().value, QStringLiteral("64%"));
    EXPECT_TRUE(page.tiles()[6]->showsUsageBar());
    EXPECT_TRUE(page.tiles()[0]->showsSparkline());
    EXPECT_EQ(page.tiles()[0]->valueLabel()->text(), QStringLiteral("42%"));
    // Seven tiles split into a row of four and a row of three at the 1000 × 800 size that shown()
    // gives.
    EXPECT_EQ(page.layout().rowSizes, (std::vector<int>{4, 3}));
    // Memory is counted in binary units: 16 << 30 bytes reads as 16.0 GB, where decimal units
    // would give 17.2.
    EXPECT_EQ(page.footer()->footer().detail, "Intel Core i7-1265U  \u2022  12 cores  \u2022  16.0 GB");
    EXPECT_EQ(f.model->demand().pages, (std::set<std::string>{"overview"}));
}

TEST(OverviewPage, TilesFollowTheLayoutOfTheSpaceTheyHave) {
    Fixture f;
    f.feed(2);
    OverviewPage page(*f.model);
    // One page goes through all three sizes, so whatever a tile keeps from the previous size has
    // to be replaced by the new layout.
    for (QSize size : {QSize(1000, 600), QSize(1000, 1100), QSize(700, 900)}) {
        page.resize(size);
        page.show();
        // Lets pending layout events run first; the content size read below would otherwise still
        // be the old one.
        QApplication::processEvents();
        const auto& l = page.layout();
        const QSize content = page.content()->size();
        // The expected layout is computed from the content's actual size, not the page's, with 7
        // as the tile count for a machine with a battery.
        EXPECT_EQ(l, OverviewPresenter::layout(content.width(), content.height(), 7)) << size.width() << "x" << size.height();
        for (MetricTile* tile : page.tiles()) {
            EXPECT_EQ(tile->isCompact(), l.compact);
            // Widget heights are whole pixels, so a height may differ from the computed one by up
            // to a pixel.
            EXPECT_NEAR(tile->height(), l.tileHeight, 1.0);
            // The detail line only in the full form.
            if (l.compact) {
                EXPECT_FALSE(tile->showsDetail());
            }
        }
        EXPECT_NEAR(page.applications()->height(), l.appsHeight, 1.0);
        EXPECT_EQ(page.footer()->height(), 104);
    }
}

// At the smallest window (960 × 620) and the usual one the four quick actions are one width, and
// the footer keeps its machine symbol.
TEST(OverviewPage, QuickActionsShareTheWidthEquallyAndTheFooterKeepsItsSymbol) {
    Fixture f;
    f.feed(2);
    for (QSize window : {QSize(960, 620), QSize(1240, 800)}) {
        // The page gets what the sidebar leaves of the window, rounded to whole pixels as widget
        // sizes are.
        const int sidebar = static_cast<int>(std::lround(RootLayout::sidebarWidth(window.width(), RootView::contentWidth())));
        OverviewPage page(*f.model);
        page.resize(window.width() - sidebar, window.height() - 24); // under the menu bar
        page.show();
        QApplication::processEvents();
        const auto& actions = page.footer()->actions();
        ASSERT_EQ(actions.size(), 4u);
        for (const QuickActionButton* a : actions) {
            // A width that does not divide by four leaves spare pixels: 501 would split into 126,
            // 125, 125 and 125, hence the tolerance of one.
            EXPECT_LE(std::abs(a->width() - actions[0]->width()), 1) << window.width() << " " << a->accessibleName().toStdString();
            // The titles shrink together, never one alone, and each stays whole.
            const Label* title = a->title();
            EXPECT_EQ(title->font().pixelSize(), actions[0]->title()->font().pixelSize())
                << window.width() << " " << title->text().toStdString();
            // elidedText returns its input unchanged only when it fits the given width, so
            // equality means the title is not cut.
            EXPECT_EQ(QFontMetrics(title->font()).elidedText(title->text(), Qt::ElideRight, title->contentsRect().width()),
                      title->text())
                << window.width();
        }
        EXPECT_TRUE(page.footer()->machineSymbol()->isVisible()) << window.width();
        EXPECT_GE(page.footer()->machineSymbol()->width(), 44) << window.width();
        // Nothing of the footer spills out of it.
        for (QWidget* child : page.footer()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden()) {
                EXPECT_TRUE(page.footer()->rect().contains(child->geometry())) << window.width();
            }
    }
}

TEST(OverviewPage, TilesActionsAndApplicationsOpenTheirPages) {
    Fixture f;
    f.feed(2);
    auto shownPage = f.shown<OverviewPage>();
    OverviewPage& page = *shownPage;
    Navigation& nav = f.model->navigation();
    // Clicks change the navigation state only. This page stands alone, outside the root view, so
    // it stays in place for the next click.
    click(page.tiles()[3]);
    EXPECT_EQ(nav.selectedPage(), Page::disk);
    click(page.footer()->actions()[2]);
    EXPECT_EQ(nav.selectedPage(), Page::processes);

    TopApplications* apps = page.applications();
    ASSERT_FALSE(apps->isCollecting());
    ASSERT_EQ(apps->shown().cells.size(), 2u);
    EXPECT_EQ(apps->shown().cells[0].name, "Firefox ESR");
    // The second cell is bash, which is not marked as a running app; its click must select that
    // application's key as well as open the applications page.
    click(apps->cell(1));
    EXPECT_EQ(nav.selectedAppKey(), std::optional<std::string>("exe:bash"));
    EXPECT_EQ(nav.selectedPage(), Page::applications);
}

// The tiles are built at the first sample, after the cards beneath them; Tab still reads the page
// as it stands: the header, the tiles row by row, the top applications, then the quick actions.
TEST(OverviewPage, TabFollowsTheScreenFromTheTilesDownToTheQuickActions) {
    Fixture f;
    auto shownPage = f.shown<OverviewPage>();
    OverviewPage& page = *shownPage;
    f.feed(3);
    page.activateWindow();
    // Keyboard focus is given only within an active window, so the walk cannot start before
    // activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    std::vector<QWidget*> expected;
    const auto add = [&expected](const auto& widgets) {
        for (QWidget* w : widgets)
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) expected.push_back(w);
    };
    add(page.insightsBell()->findChildren<QWidget*>());
    add(std::vector<QWidget*>{page.statusPill()});
    add(page.tiles());
    add(page.applications()->findChildren<QWidget*>()); // the link, then the cells as made
    add(page.footer()->actions());
    // Guards against a short list: with fewer than 14 stops, the comparison below could pass while
    // whole sections were absent from it.
    ASSERT_GE(expected.size(), 7u + 1u + 2u + 4u); // the tiles, "View All", two applications, the actions

    std::vector<QWidget*> walked;
    expected.front()->setFocus(Qt::TabFocusReason);
    // Ends when Tab wraps round to the first widget. If it never does, the size limit stops the
    // walk at one more than expected, which is enough to make the comparison fail.
    for (QWidget* w = QApplication::focusWidget(); w && walked.size() <= expected.size(); w = QApplication::focusWidget()) {
        if (!walked.empty() && w == walked.front()) break;
        walked.push_back(w);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    // Gives failures readable class and accessible names, as the vectors themselves hold only
    // pointers.
    const auto name = [](const std::vector<QWidget*>& ws) {
        QStringList out;
        for (const QWidget* w : ws) out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->accessibleName();
        return out.join(QStringLiteral(" · ")).toStdString();
    };
    EXPECT_EQ(walked, expected) << "walked:   " << name(walked) << "\nexpected: " << name(expected);
}

TEST(OverviewPage, ApplicationsCardSaysCollectingWhileThereAreNone) {
    Fixture f;
    SystemSnapshot s = laptopAt(2);
    // A sample has arrived, so the page shows its content, but the application list in it is
    // empty; cell(0) must then be null.
    s.applications.clear();
    f.model->apply(s);
    auto shownPage = f.shown<OverviewPage>();
    OverviewPage& page = *shownPage;
    EXPECT_TRUE(page.applications()->isCollecting());
    EXPECT_EQ(page.applications()->cell(0), nullptr);
    bool collecting = false;
    for (auto* label : page.applications()->findChildren<Label*>())
        collecting |= label->isVisible() && label->text() == QStringLiteral("Collecting\u2026");
    EXPECT_TRUE(collecting);
}

TEST(OverviewPage, StatusPillNamesTheWorstCategoryAndItsDetailLeadsToThePage) {
    Fixture f;
    f.feed(2);
    auto shownPage = f.shown<OverviewPage>();
    OverviewPage& page = *shownPage;
    // 4 GB free of 500 GB: the storage row is high.
    StatusPill* pill = page.statusPill();
    EXPECT_EQ(pill->status().title, "Action Recommended");
    EXPECT_NE(page.subtitleLabel()->text().indexOf(QStringLiteral("Storage")), -1);

    click(pill);
    ASSERT_TRUE(pill->isDetailOpen());
    auto rows = pill->popup()->findChildren<SurfaceButton*>();
    ASSERT_FALSE(rows.empty());
    // Each row is heard with its badge as the badge says itself, not as a bare word after the name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows.front())->text(QAccessible::Name),
              QStringLiteral("Storage, Status: Low Space"));
    // And then with the lines it shows under its name.
    QStringList lines;
    // The expected lines come from the presenter for the same health state, so rewording the
    // evidence does not break this test. The check that they are not empty keeps two blank
    // descriptions from matching.
    for (const auto& row : OverviewPresenter::statusDetail(f.model->health()).rows)
        if (row.name == "Storage")
            for (const auto& line : row.evidence) lines << qs(line);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows.front())->text(QAccessible::Description), lines.join(QLatin1Char(' ')));
    // Following a row must do both things: close the popup and move to the category's page.
    click(rows.front());
    EXPECT_FALSE(pill->isDetailOpen());
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::storage);
}

TEST(OverviewPage, BellCountsTheInsights) {
    Fixture f;
    f.feed(2);
    auto shownPage = f.shown<OverviewPage>();
    OverviewPage& page = *shownPage;
    const size_t n = f.model->insights().size();
    // Without at least one insight, the badge and list checks would have nothing to show, and
    // front() below would be invalid.
    ASSERT_GT(n, 0u); // Firefox holds most of the applications' memory
    EXPECT_EQ(page.insightsBell()->badgeText(), QString::number(n));
    page.insightsBell()->toggleList();
    ASSERT_TRUE(page.insightsBell()->isListOpen());
    bool listed = false;
    for (auto* label : page.insightsBell()->popup()->findChildren<Label*>())
        listed |= label->text() == qs(f.model->insights().front().title);
    EXPECT_TRUE(listed);
}

TEST(HealthPage, EvaluatingUntilCategoriesThenOneCardEachThatOpensItsPage) {
    Fixture f;
    auto shownPage = f.shown<HealthPage>();
    HealthPage& page = *shownPage;
    // Built before any sample, so there are no categories yet and no cards.
    EXPECT_TRUE(page.isEvaluating());
    EXPECT_TRUE(page.cards().empty());

    f.feed(2);
    EXPECT_FALSE(page.isEvaluating());
    const auto& health = f.model->health();
    ASSERT_EQ(page.cards().size(), health.size());
    for (size_t i = 0; i < health.size(); ++i) {
        // Cards must keep the order of the model's categories, as they are matched by index; each
        // evidence line gains a bullet on its card.
        EXPECT_EQ(page.cards()[i]->card().id, health[i].id);
        std::vector<QString> expected;
        for (const auto& line : health[i].evidence) expected.push_back(QStringLiteral("\u2022 ") + qs(line));
        EXPECT_EQ(page.cards()[i]->lines(), expected) << health[i].id;
    }
    HealthCard* storage = page.cards()[2];
    // The fixed index 2 relies on that order, so the id is confirmed before the card is used.
    ASSERT_EQ(storage->card().id, "storage");
    EXPECT_TRUE(storage->opensPage()); // a chevron says so
    EXPECT_EQ(QAccessible::queryAccessibleInterface(storage)->text(QAccessible::Name),
              QStringLiteral("Storage, Status: ") + qs(health[2].label));
    click(storage);
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::storage);
}
