#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTest>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Toggle.h"
#include "Features/Applications/ApplicationsPage.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/ScriptedConfirmer.h"
#include "support/Snapshots.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

ApplicationSnapshot app(std::string key, std::string name, uint64_t memory, std::vector<int32_t> pids = {1}) {
    return ApplicationSnapshot{.key = std::move(key), .name = std::move(name), .pids = std::move(pids), .memory = memory};
}

// Memory descending, as the aggregator hands them over.
SystemSnapshot sample() {
    auto system = app("system", "Linux System", 900);
    system.isSystem = true;
    return test::snapshotAt(test::kMay1, 2,
                            {system, app("/b.desktop", "Banana", 800), app("exe:cherry", "cherry", 700),
                             app("/a.desktop", "apple", 600, {5, 6, 7})});
}

// A history that answers only when the test says so, in the order the test chooses.
struct HeldHistory {
    struct Ask {
        std::string key;
        Date since = 0;
        std::function<void(std::vector<AppRow>)> done;
    };
    std::vector<Ask> asked;

    AppDetail::Loader loader() {
        return [this](QObject*, const std::string& key, Date since, std::function<void(std::vector<AppRow>)> done) {
            asked.push_back({key, since, std::move(done)});
        };
    }
};

std::vector<AppRow> rowsOf(const std::string& key, int count) {
    std::vector<AppRow> out;
    for (int i = 0; i < count; ++i)
        out.push_back({.bucket = 1'700'000'000 + 60 * i, .appKey = key, .cpu = 0.1 * i, .mem = 1e6 * (i + 1)});
    return out;
}

struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    test::ScriptedConfirmer confirmer;
    HeldHistory history;
    std::unique_ptr<ApplicationsPage> page;

    Fixture() {
        model->apply(sample());
        page = std::make_unique<ApplicationsPage>(*model, nullptr,
                                                  AppDetail::Actions{.confirmer = &confirmer, .loader = history.loader()});
        page->resize(1000, 900);
        page->show();
    }
    ~Fixture() {
        page.reset();
        model->settleWorker(10);
    }

    Navigation& nav() { return model->navigation(); }
    std::vector<std::string> shownKeys() const {
        std::vector<std::string> out;
        const auto* proxy = page->table()->proxy();
        for (int r = 0; r < proxy->rowCount(); ++r) out.push_back(proxy->index(r, 0).data(Roles::key).toString().toStdString());
        return out;
    }
    void clickRow(const std::string& key) {
        const auto* proxy = page->table()->proxy();
        for (int r = 0; r < proxy->rowCount(); ++r) {
            if (proxy->index(r, 0).data(Roles::key).toString().toStdString() != key) continue;
            const QRect cell = page->table()->visualRect(proxy->index(r, 0));
            QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, cell.center());
            QCoreApplication::processEvents();
            return;
        }
        ADD_FAILURE() << "no row " << key;
    }
};

} // namespace

TEST(ApplicationsPage, TheListFollowsTheToggleThePickerAndTheFilter) {
    Fixture f;
    EXPECT_EQ(f.shownKeys(), (std::vector<std::string>{"/b.desktop", "exe:cherry", "/a.desktop"}));
    const auto* proxy = f.page->table()->proxy();
    EXPECT_EQ(proxy->index(2, 0).data(Roles::badge).toString(), QStringLiteral("3"));
    EXPECT_FALSE(proxy->index(0, 0).data(Roles::badge).isValid()); // one process

    f.page->systemToggle()->click();
    EXPECT_EQ(f.shownKeys(), (std::vector<std::string>{"system", "/b.desktop", "exe:cherry", "/a.desktop"}));

    // By name, in the language's order: a small a before a capital B.
    MenuPicker* sort = f.page->sortPicker();
    ASSERT_EQ(sort->count(), 6);
    EXPECT_EQ(sort->text(), QStringLiteral("Memory"));
    sort->menu()->actions().at(5)->trigger();
    EXPECT_EQ(f.page->query().sort, "name");
    EXPECT_EQ(f.shownKeys(), (std::vector<std::string>{"/a.desktop", "/b.desktop", "exe:cherry", "system"}));

    f.page->filterField()->setText(QStringLiteral("AN"));
    EXPECT_EQ(f.shownKeys(), (std::vector<std::string>{"/b.desktop"}));
    f.page->filterField()->setText(QStringLiteral("nothing"));
    EXPECT_TRUE(f.shownKeys().empty());
    EXPECT_FALSE(f.page->table()->horizontalHeader()->isHidden()); // the header row stays alone

    // A tick that changes the order re-sorts in place; rows are never all made again.
    f.page->filterField()->setText(QString());
    int resets = 0;
    QObject::connect(f.page->table()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    sort->menu()->actions().at(0)->trigger();
    SystemSnapshot next = sample();
    next.applications[3].memory = 2000; // apple grows past everyone
    f.model->apply(next);
    EXPECT_EQ(f.shownKeys(), (std::vector<std::string>{"/a.desktop", "system", "/b.desktop", "exe:cherry"}));
    EXPECT_EQ(resets, 0);
}

TEST(ApplicationsPage, ARowClickOpensAndClosesTheDetail) {
    Fixture f;
    EXPECT_EQ(f.page->detail(), nullptr);

    f.clickRow("exe:cherry");
    EXPECT_EQ(f.nav().selectedAppKey(), "exe:cherry");
    ASSERT_NE(f.page->detail(), nullptr);
    EXPECT_EQ(f.page->detail()->app().key, "exe:cherry");
    EXPECT_EQ(f.page->table()->selectedKey(), "exe:cherry");
    EXPECT_TRUE(f.page->detail()->isVisible());
    // No desktop entry: nothing to reveal or launch; quitting is still offered.
    EXPECT_TRUE(f.page->detail()->revealButton()->isHidden());
    EXPECT_TRUE(f.page->detail()->showButton()->isHidden());
    EXPECT_FALSE(f.page->detail()->quitButton()->isHidden());
    EXPECT_FALSE(f.page->detail()->forceQuitButton()->isHidden());

    // Another row moves both; a second click on it closes the detail.
    f.clickRow("/a.desktop");
    EXPECT_EQ(f.page->detail()->app().key, "/a.desktop");
    EXPECT_EQ(f.page->table()->selectedKey(), "/a.desktop");
    f.clickRow("/a.desktop");
    EXPECT_EQ(f.nav().selectedAppKey(), std::nullopt);
    EXPECT_EQ(f.page->table()->selectedKey(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.page->detail(), nullptr);

    // Opened from elsewhere, the detail stays while the filter hides its row.
    f.nav().setSelectedAppKey("system");
    f.page->filterField()->setText(QStringLiteral("apple"));
    ASSERT_NE(f.page->detail(), nullptr);
    EXPECT_EQ(f.page->detail()->app().key, "system");
    EXPECT_EQ(f.page->table()->selectedKey(), std::nullopt);

    // The close button clears the selection.
    f.page->detail()->closeButton()->click();
    EXPECT_EQ(f.nav().selectedAppKey(), std::nullopt);
    EXPECT_EQ(f.page->detail(), nullptr);

    // An application that quit takes its detail, not the selection, along; the keyboard that was
    // on its Quit… goes on in the list.
    f.page->filterField()->setText(QString());
    f.clickRow("/b.desktop");
    f.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    f.page->detail()->quitButton()->setFocus(Qt::TabFocusReason);
    SystemSnapshot without = sample();
    without.applications.erase(without.applications.begin() + 1);
    f.model->apply(without);
    EXPECT_EQ(f.page->detail(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), f.page->table());
    EXPECT_EQ(f.nav().selectedAppKey(), "/b.desktop");
    f.model->apply(sample());
    ASSERT_NE(f.page->detail(), nullptr);
    EXPECT_EQ(f.page->detail()->range(), HistoryRange::hours24); // a new detail starts over
}

TEST(ApplicationsPage, OnlyTheLatestHistoryAnswerIsShown) {
    Fixture f;
    f.nav().setSelectedAppKey("/b.desktop");
    AppDetail* detail = f.page->detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(f.history.asked.size(), 1u);
    EXPECT_EQ(f.history.asked[0].key, "/b.desktop");
    EXPECT_NEAR(f.history.asked[0].since, Clock::now() - 86'400, 5);
    EXPECT_TRUE(detail->findChild<UnavailableNote*>()->isVisibleTo(detail)); // no rows yet

    // 7D asked while the 24H answer is still out; the fast second answer comes first.
    detail->rangePicker()->setCurrent(3);
    emit detail->rangePicker()->chosen(3);
    ASSERT_EQ(f.history.asked.size(), 2u);
    EXPECT_NEAR(f.history.asked[1].since, Clock::now() - 604'800, 5);
    f.history.asked[1].done(rowsOf("/b.desktop", 3));
    f.history.asked[0].done(rowsOf("/b.desktop", 9)); // the slow first one: too late
    EXPECT_EQ(detail->rows().size(), 3u);
    EXPECT_EQ(detail->memoryChart()->points().size(), 3u);
    EXPECT_TRUE(detail->memoryChart()->isVisibleTo(detail));
    EXPECT_FALSE(detail->findChild<UnavailableNote*>()->isVisibleTo(detail));
    ASSERT_TRUE(detail->view().history);
    EXPECT_EQ(detail->view().history->cpuCaption, "CPU over 7 days");

    // Another application keeps the range; its answer replaces the charts, a late one of the
    // previous application does not. One row is no chart.
    f.nav().setSelectedAppKey("/a.desktop");
    ASSERT_EQ(f.history.asked.size(), 3u);
    EXPECT_EQ(f.history.asked[2].key, "/a.desktop");
    EXPECT_EQ(detail->range(), HistoryRange::days7);
    EXPECT_EQ(detail->rows().size(), 3u); // the previous charts stay meanwhile
    f.history.asked[2].done(rowsOf("/a.desktop", 1));
    EXPECT_EQ(detail->rows().size(), 1u);
    EXPECT_FALSE(detail->view().history);
    EXPECT_TRUE(detail->findChild<UnavailableNote*>()->isVisibleTo(detail));
}
