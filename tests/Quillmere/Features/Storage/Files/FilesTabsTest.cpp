#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "DesignSystem/Button.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Text.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Components/ScanPrompt.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Features/Storage/Files/DuplicateSets.h"
#include "Features/Storage/Files/FilterBar.h"
#include "Features/Storage/Files/FolderTab.h"
#include "Features/Storage/Files/LargeFilesTab.h"
#include "Features/Storage/Files/QuickPickButton.h"
#include "Features/Storage/Files/RemovableList.h"
#include "Features/Storage/Files/TabColumn.h"
#include "Features/Storage/StorageTabs.h"
#include "support/StorageModelHarness.h"
#include "support/TabWalk.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// A file holding `bytes` allocated bytes, written as a hole-free reservation.
void reserve(const std::string& path, off_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0) << path;
    ::close(fd);
}

std::vector<std::string> shownPaths(const RemovableList& list) {
    std::vector<std::string> out;
    for (const auto& item : list.list()->model()->items()) out.push_back(item.row.path);
    return out;
}

} // namespace

TEST(LargeFilesTab, ModesOverARealAnalysis) {
    test::StorageModelHarness harness;
    reserve(harness / "Downloads/disk.iso", 40'000'000);
    reserve(harness / "Documents/film.mp4", 30'000'000);
    reserve(harness / "Applications/Krita.AppImage", 2'000'000);
    std::string copy(6'000'000, 'q');
    std::ofstream(harness / "Documents/scan.tiff") << copy;
    std::ofstream(harness / "Downloads/scan.tiff") << copy;

    LargeFilesTab tab(*harness.model, FilesMode::largest, nullptr);
    tab.resize(900, 700);
    tab.show();
    EXPECT_FALSE(tab.prompt()->isHidden());
    // The prompt's own button starts the analysis; a spinner stands in its place while it runs.
    ASSERT_NE(tab.prompt()->button(), nullptr);
    EXPECT_EQ(tab.prompt()->button()->text(), "Analyze Storage");
    EXPECT_EQ(tab.prompt()->button()->role(), Button::Role::primary);
    EXPECT_FALSE(tab.prompt()->isBusy());
    tab.prompt()->button()->click();
    EXPECT_TRUE(harness.model->scanning());
    EXPECT_TRUE(tab.prompt()->isBusy());
    EXPECT_FALSE(tab.prompt()->button()->isVisible());
    ASSERT_TRUE(test::settle(*harness.model));
    EXPECT_TRUE(tab.prompt()->isHidden());
    EXPECT_EQ(shownPaths(*tab.list()), (std::vector<std::string>{harness / "Downloads/disk.iso", harness / "Documents/film.mp4"}));
    ASSERT_NE(tab.filterBar()->kindMenu(), nullptr);

    // A filter and a tick; a mode change empties the one and resets the other.
    tab.filterBar()->setFilter({.search = "film"});
    emit tab.filterBar()->filterChanged({.search = "film", .sort = SortKey::name});
    EXPECT_EQ(tab.list()->list()->model()->rowCount(), 1);
    emit tab.list()->list()->toggleRequested(QString::fromStdString(harness / "Documents/film.mp4"));
    EXPECT_TRUE(tab.selectionBar()->isPresent());
    EXPECT_EQ(tab.selectionBar()->view().count, "1 selected");
    tab.setMode(FilesMode::old);
    EXPECT_EQ(tab.filter(), ListFilter{});
    EXPECT_TRUE(tab.selection().empty());
    EXPECT_FALSE(tab.selectionBar()->isPresent());
    EXPECT_EQ(tab.list()->emptyState()->message(), "No large files that look forgotten.");

    // Duplicates: the two scans, the older one kept.
    tab.setMode(FilesMode::duplicates);
    ASSERT_EQ(tab.duplicateSets()->lists().size(), 1u);
    tab.duplicateSets()->selectExtraButton()->click();
    EXPECT_EQ(tab.selection().size(), 1u);
    EXPECT_EQ(tab.selectionBar()->view().count, "1 selected");

    // Applications: measured when shown; the AppImage names its folder.
    tab.setMode(FilesMode::apps);
    ASSERT_TRUE(test::settle(*harness.model));
    ASSERT_EQ(tab.list()->list()->model()->rowCount(), 1);
    EXPECT_EQ(tab.list()->list()->model()->item(0)->row.subtitle, "~/Applications");
    EXPECT_TRUE(tab.filterBar()->isHidden());
    EXPECT_EQ(tab.modePicker()->current(), 3);

    // The user's choice goes to the page, which owns the mode.
    QSignalSpy chosen(&tab, &LargeFilesTab::modeChosen);
    emit tab.modePicker()->chosen(0);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(tab.mode(), FilesMode::apps);
}

TEST(LargeFilesTab, SelectionMovedToTheTrashLeavesTheListWithoutANewAnalysis) {
    test::StorageModelHarness harness;
    reserve(harness / "Downloads/disk.iso", 40'000'000);
    reserve(harness / "Videos/film.mp4", 30'000'000);
    harness.model->analyze();
    ASSERT_TRUE(test::settle(*harness.model));
    const Date analysed = harness.model->scan()->finished;

    LargeFilesTab tab(*harness.model, FilesMode::largest, nullptr);
    tab.show();
    tab.countRow()->selectAllButton()->click();
    EXPECT_EQ(tab.selection().size(), 2u);
    EXPECT_EQ(tab.countRow()->selectAllButton()->text(), "Deselect All");
    tab.setSelection({harness / "Downloads/disk.iso"});
    harness.confirmer->answers = {0};
    tab.selectionBar()->actionButton()->click();
    ASSERT_TRUE(test::settle(*harness.model));
    EXPECT_TRUE(fs::exists(harness.trash("disk.iso")));
    EXPECT_FALSE(fs::exists(harness / "Downloads/disk.iso"));
    EXPECT_EQ(shownPaths(*tab.list()), std::vector<std::string>{harness / "Videos/film.mp4"});
    EXPECT_EQ(harness.model->scan()->finished, analysed);
    EXPECT_FALSE(tab.selectionBar()->isPresent()) << "the removed path counts for nothing";
}

TEST(FolderTab, ScanPickAndRemove) {
    test::StorageModelHarness harness;
    const std::string downloads = harness / "Downloads";
    reserve(downloads + "/tool.iso", 3'000'000);
    reserve(downloads + "/other.img", 2'000'000);
    reserve(downloads + "/photos.zip", 4'000'000);
    reserve(downloads + "/album/track.flac", 5'000'000);
    std::vector<std::string> explored;
    FolderTab tab(*harness.model, StoragePagePresenter::downloads({.download = downloads}),
                  [&](const std::string& path) { explored.push_back(path); }, nullptr);
    tab.resize(960, 700);
    // Opened, the tab measures its folder by itself: the prompt only shows it at work.
    tab.show();
    ASSERT_FALSE(tab.prompt()->isHidden());
    EXPECT_EQ(tab.prompt()->button()->text(), "Scan Downloads");
    EXPECT_TRUE(tab.prompt()->isBusy());
    ASSERT_TRUE(test::settle(*harness.model));
    EXPECT_TRUE(tab.prompt()->isHidden());
    EXPECT_EQ(tab.view().caption, "4 files in Downloads");
    EXPECT_EQ(tab.list()->list()->model()->rowCount(), 4);
    EXPECT_TRUE(tab.list()->list()->model()->item(0)->opens) << "the album folder opens in the explorer";
    emit tab.list()->openRequested(QString::fromStdString(downloads + "/album"));
    tab.spaceMapButton()->click();
    EXPECT_EQ(explored, (std::vector<std::string>{downloads + "/album", downloads}));
    // The page header's Rescan reads the same: this one is heard with its folder.
    EXPECT_EQ(tab.rescanButton()->text(), QStringLiteral("Rescan"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tab.rescanButton())->text(QAccessible::Name), QStringLiteral("Rescan Downloads"));

    // A pick shows All Files and replaces the selection.
    tab.setSelection({downloads + "/photos.zip"});
    // Only the picks that select something: installers and archives, none of the others.
    ASSERT_EQ(tab.picks().size(), 4u);
    EXPECT_EQ(tab.picks()[0]->pick().title, "Installers");
    EXPECT_EQ(tab.picks()[1]->pick().title, "Archives");
    EXPECT_FALSE(tab.picks()[1]->isHidden());
    EXPECT_TRUE(tab.picks()[2]->isHidden());
    EXPECT_TRUE(tab.picks()[3]->isHidden());
    emit tab.picks()[0]->clicked();
    EXPECT_FALSE(tab.byItem());
    EXPECT_EQ(tab.groupPicker()->current(), 1);
    EXPECT_EQ(tab.selection(), (std::set<std::string>{downloads + "/tool.iso", downloads + "/other.img"}));
    EXPECT_EQ(tab.selectionBar()->view().count, "2 selected");

    harness.confirmer->answers = {0};
    tab.selectionBar()->actionButton()->click();
    ASSERT_TRUE(test::settle(*harness.model));
    EXPECT_TRUE(fs::exists(harness.trash("tool.iso")));
    EXPECT_TRUE(fs::exists(harness.trash("other.img")));
    EXPECT_EQ(tab.list()->list()->model()->rowCount(), 2);
    EXPECT_EQ(tab.picks()[0]->pick().title, "Archives") << "no installer left to pick";
    EXPECT_TRUE(tab.picks()[1]->isHidden());
    EXPECT_FALSE(tab.selectionBar()->isPresent());

    // Switching the presentation empties the selection.
    tab.setSelection({downloads + "/photos.zip"});
    emit tab.groupPicker()->chosen(0);
    EXPECT_TRUE(tab.byItem());
    EXPECT_TRUE(tab.selection().empty());
}

TEST(LargeFilesTab, FollowsThePagesModeBothWays) {
    test::StorageModelHarness harness;
    FilesModeBinding binding;
    binding.setMode(FilesMode::duplicates);
    const StorageTabContext context{.store = *harness.model, .filesMode = binding, .go = {}, .explore = {}};
    std::unique_ptr<QWidget> widget(makeLargeFilesTab(context, nullptr));
    auto* tab = qobject_cast<LargeFilesTab*>(widget.get());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->mode(), FilesMode::duplicates);
    EXPECT_EQ(tab->modePicker()->current(), 2);
    binding.setMode(FilesMode::old); // another tab's go(files, old)
    EXPECT_EQ(tab->mode(), FilesMode::old);
    emit tab->modePicker()->chosen(0);
    EXPECT_EQ(binding.mode(), FilesMode::largest);
    EXPECT_EQ(tab->mode(), FilesMode::largest);
}

namespace {

// The large files tab over an analysis of two files of different kinds, shown and active.
struct KeyboardFixture {
    test::StorageModelHarness harness;
    std::unique_ptr<LargeFilesTab> tab;

    KeyboardFixture() {
        reserve(harness / "Downloads/disk.iso", 40'000'000);
        reserve(harness / "Videos/film.mp4", 30'000'000);
        harness.model->analyze();
        EXPECT_TRUE(test::settle(*harness.model));
        tab = std::make_unique<LargeFilesTab>(*harness.model, FilesMode::largest, nullptr);
        tab->resize(900, 700);
        tab->show();
        tab->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    }
};

} // namespace

// Tab reads the tab as the screen shows it: the modes, then the filter bar left to right (the
// kind menu, made once the rows are known, between the search and the sort), Select All, the list.
TEST(LargeFilesTab, TabOrderFollowsTheScreen) {
    KeyboardFixture f;
    LargeFilesTab& tab = *f.tab;
    ASSERT_NE(tab.filterBar()->kindMenu(), nullptr);
    const auto walk = test::tabWalk(tab.modePicker());
    long last = -1;
    for (const QWidget* stop : std::vector<const QWidget*>{tab.modePicker(), tab.filterBar()->searchField(), tab.filterBar()->kindMenu(),
                                                           tab.filterBar()->sortMenu(), tab.countRow()->selectAllButton(),
                                                           tab.list()->list()}) {
        const long at = test::placeIn(walk, stop);
        EXPECT_GT(at, last) << stop->metaObject()->className() << " " << stop->accessibleName().toStdString();
        last = std::max(last, at);
    }
    for (const QWidget* stop : walk) EXPECT_TRUE(stop->isVisible()) << stop->metaObject()->className();
}

// A file row from the keyboard: Tab lands on the list, Down chooses the next row, Space ticks it
// (the selection and the bar follow), and a screen reader hears that row, ticked. Tab leaves the
// list for the bar the tick brought; Shift+Tab comes back to the same row, whose menu (Shift+F10)
// reaches its "Remove…".
TEST(LargeFilesTab, AFileRowIsReachedAndTickedByKeyboard) {
    KeyboardFixture f;
    LargeFilesTab& tab = *f.tab;
    FileRowList* rows = tab.list()->list();
    ASSERT_EQ(rows->model()->rowCount(), 2);
    tab.countRow()->selectAllButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rows);
    EXPECT_EQ(rows->currentIndex().row(), 0);
    EXPECT_TRUE(rows->showsFocus(rows->currentIndex()));

    QTest::keyClick(rows, Qt::Key_Down);
    ASSERT_EQ(rows->currentIndex().row(), 1);
    const std::string second = rows->model()->item(1)->row.path;
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_EQ(tab.selection(), std::set<std::string>{second});
    EXPECT_EQ(rows->model()->item(1)->selected, true);
    EXPECT_TRUE(tab.selectionBar()->isPresent());

    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(rows)->focusChild();
    ASSERT_NE(heard, nullptr);
    EXPECT_TRUE(heard->text(QAccessible::Name).startsWith(QString::fromStdString(rows->model()->item(1)->row.name) + ", "));
    EXPECT_TRUE(heard->state().checked);
    EXPECT_EQ(heard->child(0)->text(QAccessible::Name), "Deselect film.mp4");

    // The bar slides in; once there it is the next stop.
    ASSERT_TRUE(test::waitFor([&] {
        QApplication::processEvents();
        return tab.selectionBar()->isVisible() && !tab.selectionBar()->isAnimating();
    }));
    QTest::keyClick(rows, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(tab.selectionBar()->isAncestorOf(next)) << next->metaObject()->className();
    QTest::keyClick(next, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), rows);
    EXPECT_EQ(rows->currentIndex().row(), 1);

    QTest::keyClick(rows, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().last()->text(), "Remove…");
    menu->actions().last()->trigger(); // the model asks first; the script cancels
    menu->close();
    ASSERT_TRUE(test::settle(*f.harness.model));
    ASSERT_EQ(f.harness.confirmer->asked.size(), 1u);
    EXPECT_TRUE(fs::exists(second));
}
