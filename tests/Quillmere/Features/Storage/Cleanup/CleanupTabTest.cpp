#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "Features/Storage/Cleanup/CleanupTab.h"
#include "Features/Storage/Cleanup/SectionRow.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Utilities/Formatters.h"
#include "support/AccessEvents.h"
#include "support/StorageModelHarness.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

// A tab shown over a real model whose home holds two cache entries and an item in the
// Trash; the page's own scans have run.
struct Fixture {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    CleanupTab tab{m};

    Fixture() {
        h.dir.write("home/.cache/thumbnails/a.png", std::string(40'000, 'x'));
        h.dir.write("home/.cache/fontconfig/b.cache", std::string(20'000, 'x'));
        h.dir.write("home/.local/share/Trash/files/old.txt", std::string(5'000, 'x'));
        tab.resize(1000, 800);
        tab.show();
        m.autoScan();
        EXPECT_TRUE(settle(m));
        QApplication::processEvents();
    }
    void click(QWidget* w) {
        // The selection bar slides in before its buttons can be pressed.
        ASSERT_TRUE(waitFor(
            [&] {
                QApplication::processEvents();
                return w && w->isVisible();
            },
            3000));
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
};

} // namespace

TEST(CleanupTab, ShowsThePagesOwnScansRowByRow) {
    Fixture f;
    SectionRow* caches = f.tab.row("caches");
    ASSERT_TRUE(caches);
    EXPECT_EQ(caches->row().summary, "2 items. " + f.m.category("caches")->explanation);
    EXPECT_TRUE(caches->sizeLabel()->isVisible());
    EXPECT_TRUE(caches->tickBox()->isVisible());
    // The Trash needs asking first.
    SectionRow* trash = f.tab.row("trash");
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->stateButton()->text(), "Scan");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(trash->stateButton())->text(QAccessible::Name), "Scan Trash");
    EXPECT_FALSE(trash->tickBox()->isVisible());
    EXPECT_EQ(f.tab.row("artifacts")->stateButton()->text(), "Analyze Storage");
    EXPECT_FALSE(f.tab.row("mailcache")); // no place on Linux
    EXPECT_FALSE(f.tab.selectionBar()->isPresent());

    // A click on the header opens the row's items; its tick box ticks them all. A screen reader
    // hears the header open and the tick box as one, with its state.
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(caches->header());
    QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(caches->tickBox());
    EXPECT_TRUE(header->state().expandable);
    EXPECT_FALSE(header->state().expanded);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    EXPECT_EQ(tick->text(QAccessible::Name), QStringLiteral("Select all in App Caches"));
    EXPECT_FALSE(tick->state().checked);
    f.click(caches->header());
    EXPECT_TRUE(caches->list()->isVisible());
    EXPECT_EQ(caches->list()->model()->rowCount(), 2);
    EXPECT_EQ(caches->list()->mapTo(caches, QPoint()).x(), CleanupPresenter::kSelectableIndent) << "under the name";
    EXPECT_TRUE(header->state().expanded);
    caches->list()->setCurrentIndex(caches->list()->model()->index(0));
    QTest::keyClick(caches->list(), Qt::Key_Space); // the first item alone
    EXPECT_TRUE(tick->state().checkStateMixed);
    f.click(caches->tickBox());
    EXPECT_EQ(f.m.cleanupSelection().size(), 2u);
    EXPECT_TRUE(tick->state().checked);
    EXPECT_TRUE(f.tab.selectionBar()->isPresent());
    EXPECT_EQ(f.tab.selectionBar()->view().count, "2 selected");
    f.click(f.tab.selectionBar()->deselectButton());
    EXPECT_TRUE(f.m.cleanupSelection().empty());
    EXPECT_FALSE(f.tab.selectionBar()->isPresent());

    // Scanning the Trash from its row shows its item, with "Empty Trash…".
    ASSERT_TRUE(f.tab.row("trash"));
    f.click(f.tab.row("trash")->stateButton());
    ASSERT_TRUE(settle(f.m));
    QApplication::processEvents();
    trash = f.tab.row("trash");
    ASSERT_TRUE(trash);
    EXPECT_TRUE(trash->emptyTrashButton()->isVisible());
    EXPECT_EQ(trash->row().summary, "1 item. " + f.m.category("trash")->explanation);
}

// Scan pressed from the keyboard: the keyboard waits for what the scan finds, then goes on at the
// row, heard once, as a row, with what the scan found; not first with the summary of before and
// then with the new one a moment later. The build folders' "Analyze Storage" says which it is.
TEST(CleanupTab, AScanLeavesTheKeyboardOnItsRowHeardOnceAsTheScanLeftIt) {
    Fixture f;
    f.tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.tab));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.tab.row("artifacts")->stateButton())->text(QAccessible::Description),
              QStringLiteral("Project Build Folders. Run Analyze Storage to find these."));
    Button* scan = f.tab.row("trash")->stateButton();
    scan->setFocus(Qt::TabFocusReason);
    test::AccessEvents heard;
    QTest::keyClick(scan, Qt::Key_Space);
    ASSERT_TRUE(settle(f.m));
    QApplication::processEvents();

    SectionRow* trash = f.tab.row("trash");
    ASSERT_TRUE(trash);
    EXPECT_EQ(QApplication::focusWidget(), trash->header());
    const auto focused = heard.of(QAccessible::Focus);
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused[0].object, trash->header());
    EXPECT_EQ(focused[0].role, QAccessible::ListItem);
    EXPECT_EQ(focused[0].name, QStringLiteral("Trash"));
    EXPECT_EQ(focused[0].description.toStdString(), "1 item. " + f.m.category("trash")->explanation);
    const auto at = std::find_if(heard.events().begin(), heard.events().end(), [](const auto& e) { return e.type == QAccessible::Focus; });
    EXPECT_TRUE(std::none_of(at, heard.events().end(), [&](const auto& e) {
        return e.object == trash->header() && e.type == QAccessible::DescriptionChanged;
    })) << "nothing new to say of it since";
}

// A row opening and closing is heard as its header's state; an item ticked is heard on that item
// alone: the row's box, from unticked to partly ticked, was not ticked and is not heard as changed.
TEST(CleanupTab, ARowOpeningAndAnItemsTickAreHeardWhereTheyChange) {
    Fixture f;
    SectionRow* caches = f.tab.row("caches");
    ASSERT_TRUE(caches);
    test::AccessEvents heard;
    const auto opened = [&heard] {
        return heard.where([](const auto& e) { return e.type == QAccessible::StateChanged && e.changed.expanded; });
    };
    f.click(caches->header());
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].object, caches->header());
    EXPECT_TRUE(opened()[0].state.expanded);
    EXPECT_FALSE(opened()[0].state.collapsed);

    heard.clear();
    caches->list()->setCurrentIndex(caches->list()->model()->index(0));
    QTest::keyClick(caches->list(), Qt::Key_Space);
    EXPECT_EQ(f.m.cleanupSelection().size(), 1u);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(caches->tickBox())->state().checkStateMixed);
    const auto ticks = heard.where([](const auto& e) { return e.type == QAccessible::StateChanged && e.changed.checked; });
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].object, caches->list());
    EXPECT_EQ(ticks[0].child, 0);

    heard.clear();
    f.click(caches->header());
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_FALSE(opened()[0].state.expanded);
    EXPECT_TRUE(opened()[0].state.collapsed);
}

TEST(CleanupTab, SelectSafeItemsThenCleanUpMovesThemToTheTrash) {
    Fixture f;
    f.click(f.tab.selectSafeButton());
    EXPECT_EQ(f.m.cleanupSelection(), (std::set<std::string>{f.h / ".cache/fontconfig", f.h / ".cache/thumbnails"}));
    ASSERT_TRUE(f.tab.selectionBar()->isPresent());

    f.h.confirmer->answers = {0}; // Move to Trash
    f.click(f.tab.selectionBar()->actionButton());
    ASSERT_TRUE(settle(f.m));
    QApplication::processEvents();
    ASSERT_EQ(f.h.confirmer->asked.size(), 1u);
    EXPECT_FALSE(fs::exists(f.h / ".cache/thumbnails"));
    EXPECT_TRUE(fs::exists(f.h.trash("thumbnails")));
    EXPECT_TRUE(fs::exists(f.h.trash("fontconfig")));
    EXPECT_TRUE(f.m.cleanupSelection().empty());
    EXPECT_FALSE(f.tab.selectionBar()->isPresent());
    // The Trash was measured again and now lists what went there.
    ASSERT_TRUE(f.tab.row("trash"));
    EXPECT_EQ(f.tab.row("trash")->row().summary->substr(0, 8), "3 items.");
    EXPECT_EQ(f.tab.safeFigure()->value(), "Zero KB");
    EXPECT_FALSE(f.tab.selectSafeButton()->isEnabled());

    // "Empty Trash…" confirmed leaves the Trash empty, and its row goes.
    f.h.confirmer->answers = {0};
    f.click(f.tab.row("trash")->emptyTrashButton());
    ASSERT_TRUE(settle(f.m));
    QApplication::processEvents();
    EXPECT_TRUE(fs::is_empty(f.h.trash()));
    EXPECT_FALSE(f.tab.row("trash"));
}

// A category of more items than a folder's listing shows (450 caches): its row counts, sizes,
// offers and ticks every one of them, as the safe figure does, and Clean Up removes them all.
TEST(CleanupTab, ACategoryOfManyItemsCountsShowsSelectsAndRemovesThemAll) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    for (int i = 0; i < 450; ++i) h.dir.write("home/.cache/app" + std::to_string(i) + "/data", std::string(4'096, 'x'));
    CleanupTab tab{m};
    tab.resize(1000, 800);
    tab.show();
    m.autoScan();
    ASSERT_TRUE(settle(m));
    QApplication::processEvents();
    SectionRow* caches = tab.row("caches");
    ASSERT_TRUE(caches);
    const std::string size = Formatters::storage(m.cleanup().at("caches").bytes());
    EXPECT_EQ(caches->row().summary, "450 items. " + m.category("caches")->explanation);
    EXPECT_EQ(caches->row().size, size);
    EXPECT_EQ(tab.safeFigure()->value(), QString::fromStdString(size));

    QTest::mouseClick(caches->header(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(caches->moreButton()->text(), "Show all 450 items");
    QTest::mouseClick(caches->moreButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(caches->list()->model()->rowCount(), 450);

    QTest::mouseClick(tab.selectSafeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(m.cleanupSelection().size(), 450u);
    EXPECT_EQ(caches->row().tick->symbol, "checkmark.circle.fill");
    EXPECT_EQ(tab.view().selectedBytes, m.cleanup().at("caches").bytes());

    h.confirmer->answers = {1}; // Delete Immediately
    ASSERT_TRUE(waitFor([&] { return tab.selectionBar()->actionButton()->isVisible(); }));
    QTest::mouseClick(tab.selectionBar()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(m));
    QApplication::processEvents();
    EXPECT_EQ(h.confirmer->asked.at(0).message, "Remove 450 items?");
    EXPECT_TRUE(fs::is_empty(h / ".cache"));
    EXPECT_FALSE(tab.row("caches"));
}

TEST(CleanupTab, AHiddenTabWaitsUntilShown) {
    Fixture f;
    f.tab.hide();
    const auto before = f.tab.view();
    f.m.setCleanupSelection({f.h / ".cache/thumbnails"});
    EXPECT_EQ(f.tab.view(), before);
    f.tab.show();
    QApplication::processEvents();
    EXPECT_EQ(f.tab.view().selectedCount, 1);
}
