/*
 * Drives the storage page's overview tab with a real model, a temporary home and a shown window.
 * The fixture prepares files, builds the model and page, and waits until the first background work
 * has settled; the tests then click buttons or change the store and check the widgets. Work
 * started by a test has to be settled again before its results are read. The tests cover the tab
 * before, during and after an analysis, navigation to other tabs, and the trend chart fed from
 * recorded history.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>

#include "App/AppModel.h"
#include "App/Storage/StorageModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Figures.h"
#include "Features/Storage/Components/Legend.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Text.h"
#include "Features/Storage/Components/CapacityBar.h"
#include "Features/Storage/Overview/OverviewTab.h"
#include "Features/Storage/StoragePage.h"
#include "History/HistoryStore.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/StorageModelHarness.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// Allocates real disk blocks without writing the data, so the file takes up its full size on disk
// as well as in its length. The ASSERT macros return from the enclosing function, which therefore
// has to return void.
void reserve(const std::string& path, off_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // posix_fallocate returns the error number itself instead of -1, so success is compared with
    // 0.
    ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0);
    ::close(fd);
}

struct Fixture {
    // Members are destroyed in reverse order: the window goes first and deletes its child page,
    // then the model the page refers to, and the directory last.
    test::TempDir dir;
    std::unique_ptr<AppModel> model;
    QWidget window;
    StoragePage* page = nullptr;

    explicit Fixture(const std::function<void(Fixture&)>& prepare = {}) {
        std::filesystem::create_directories(dir / "home/Documents");
        std::ofstream(dir / "home/Documents/notes.txt") << "notes";
        // Files made here exist before the model is built, so its first scans already find them.
        // The model is still null at this point, so prepare may use dir but not store(), tab() or
        // settle().
        if (prepare) prepare(*this);
        model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
        page = new StoragePage(*model, &window);
        window.resize(1240, 800);
        page->resize(window.size());
        window.show();
        settle();
    }
    // Waits for running work before the members go, so that none of it still uses the model or the
    // directory during teardown.
    ~Fixture() { test::settle(model->storage()); }
    void settle() { ASSERT_TRUE(test::settle(model->storage())); }
    StorageModel& store() { return model->storage(); }
    // Gives null while the page shows another tab, so call it anew after navigating instead of
    // keeping the pointer.
    OverviewTab* tab() { return qobject_cast<OverviewTab*>(page->tabWidget()); }
    std::vector<QString> cardTitles() {
        std::vector<QString> out;
        // Cards with a header are listed by their first label, taken as the title. The two without
        // one are told apart by comparing with the hero pointer.
        for (QWidget* w : tab()->cards()) {
            if (auto* card = qobject_cast<Card*>(w); card && card->hasHeader())
                out.push_back(card->findChild<Label*>()->text());
            else
                out.push_back(w == tab()->hero() ? QStringLiteral("hero") : QStringLiteral("suggestions"));
        }
        return out;
    }
};

} // namespace

TEST(OverviewTab, BeforeDuringAndAfterAnAnalysis) {
    // 60 MB is enough for the cache suggestion to appear.
    Fixture f([](Fixture& f) { reserve(f.dir / "home/.cache/app/blob", 60'000'000); });
    OverviewTab* tab = f.tab();
    ASSERT_NE(tab, nullptr);
    StorageHeroCard* hero = tab->hero();
    ASSERT_TRUE(f.store().capacity().has_value());
    EXPECT_TRUE(hero->figure()->isVisible());
    EXPECT_TRUE(hero->usedLabel()->text().endsWith(QStringLiteral("% used")));
    EXPECT_EQ(hero->bar()->segments().front().id, "used");
    // The prompt's own prominent button starts the analysis; a spinner takes its place meanwhile.
    EXPECT_TRUE(hero->prompt()->isVisible());
    ASSERT_TRUE(hero->analyzeButton()->isVisible());
    EXPECT_EQ(hero->analyzeButton()->text(), QStringLiteral("Analyze Storage"));
    EXPECT_EQ(hero->analyzeButton()->role(), Button::Role::primary);
    EXPECT_FALSE(hero->spinner()->isVisible());
    // Only the category scans are in: the cache suggestion, with its header total.
    ASSERT_EQ(tab->suggestions()->reviewButtons().size(), 1u);
    EXPECT_EQ(tab->suggestions()->headerTotal()->text(), QStringLiteral("Up to 60 MB safely"));
    EXPECT_EQ(tab->cards().size(), 3u);
    // Without an analysis there are three cards, so index 2 is the trend; with all seven it moves
    // to index 6 and shrinks to half a row.
    EXPECT_EQ(tab->grid()->span(2), CardSpan::full); // the trend takes the row without an analysis

    hero->analyzeButton()->click();
    // Checked before the event loop runs again, so the click itself must have set the scanning
    // state and swapped the button for the spinner.
    EXPECT_TRUE(f.store().scanning());
    EXPECT_TRUE(hero->prompt()->isVisible());
    EXPECT_FALSE(hero->analyzeButton()->isVisible());
    EXPECT_TRUE(hero->spinner()->isVisible());
    f.settle();

    ASSERT_TRUE(f.store().scan().has_value());
    EXPECT_FALSE(hero->prompt()->isVisible());
    EXPECT_EQ(f.cardTitles(), (std::vector<QString>{"hero", "suggestions", "Space by kind", "Biggest folders in your home",
                                                    "Files by size", "Your files by last use", "Used space over time"}));
    EXPECT_EQ(tab->grid()->span(6), CardSpan::half);
    EXPECT_EQ(hero->bar()->segments().back().id, "free");
    EXPECT_FALSE(tab->sliceButtons().empty());
}

TEST(OverviewTab, ReviewAndSlicesNavigateThePage) {
    Fixture f([](Fixture& f) { reserve(f.dir / "home/.cache/app/blob", 60'000'000); });
    ASSERT_EQ(f.tab()->suggestions()->reviewButtons().size(), 1u);
    f.tab()->suggestions()->reviewButtons().front()->click();
    EXPECT_EQ(f.page->tab(), StorageTab::cleanup);

    f.page->go(StorageTab::overview);
    // Navigation can leave widgets queued by deleteLater. Sending those events now destroys them
    // before the analysis starts, instead of at some later turn of the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.store().analyze();
    f.settle();
    const auto& slices = f.tab()->view().folders->slices;
    ASSERT_FALSE(slices.empty());
    // Copied because slices refers into the tab's view, which may be gone once the click has moved
    // the page to the explorer. The first slice is a real entry and has a path.
    const std::string path = *slices.front().path;
    QTest::mouseClick(f.tab()->sliceButtons().front(), Qt::LeftButton);
    EXPECT_EQ(f.page->tab(), StorageTab::explorer);
    EXPECT_EQ(f.store().explorerRoot(), f.store().home());
    EXPECT_EQ(f.store().explorerPath(), path);
}

TEST(OverviewTab, TrendFromTwoRecordedDays) {
    Fixture f;
    EXPECT_TRUE(f.tab()->trendNote()->isVisible());
    EXPECT_FALSE(f.tab()->trendChart()->isVisible());

    // The days are recorded before the store gets this history, so the refresh below finds them.
    // Five and three days back gives two separate dates even without today's record.
    auto history = std::make_shared<HistoryStore>(f.dir / "trend.sqlite");
    const Date now = Clock::now();
    history->recordStorage("/", 40'000'000'000, now - 5 * 86400);
    history->recordStorage("/", 41'000'000'000, now - 3 * 86400);
    f.store().setHistory(history);
    f.store().refreshCapacity(); // records today's use and reads the trend back
    f.settle();
    ASSERT_GE(f.store().trend().size(), 2u);
    EXPECT_TRUE(f.tab()->trendChart()->isVisible());
    EXPECT_TRUE(f.tab()->trendSentence()->text().contains(QStringLiteral(" since ")));
    // The chart's scale ends at the disk's total capacity, not at the highest recorded use.
    EXPECT_DOUBLE_EQ(f.tab()->trendChart()->top(), static_cast<double>(f.store().capacity()->total));
}
