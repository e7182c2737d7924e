#include <gtest/gtest.h>

#include <filesystem>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Text.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Features/Storage/Explorer/ExplorerTab.h"
#include "Features/Storage/Explorer/TreemapView.h"
#include "Features/Storage/Files/FilterBar.h"
#include "Features/Storage/Files/RemovableList.h"
#include "support/StorageModelHarness.h"
#include "support/TabWalk.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

// The explorer shown over a real model whose home holds a project, documents and a disk image.
struct Fixture {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    ExplorerTab tab{m};

    Fixture() {
        h.dir.write("home/Projects/app/main.cpp", std::string(30'000, 'x'));
        h.dir.write("home/Projects/app/README", std::string(2'000, 'x'));
        h.dir.write("home/Documents/notes.txt", std::string(8'000, 'x'));
        h.dir.write("home/image.iso", std::string(90'000, 'x'));
        tab.resize(1000, 800);
        // Showing it starts the listing, which lands only through the event loop: each test
        // lets it run when it means to (land()), so the state in between is certain.
        tab.show();
    }
    void land() {
        EXPECT_TRUE(settle(m));
        QApplication::processEvents();
    }
};

} // namespace

TEST(ExplorerTab, MeasuresThenMapsAndListsTheFolder) {
    Fixture f;
    // Shown without a listing: it asks for one and says so meanwhile.
    EXPECT_TRUE(f.tab.measuringCard()->isVisible());
    EXPECT_EQ(f.tab.measuringLabel()->text(), "Measuring ~…");
    EXPECT_FALSE(f.tab.wholeDiskNote()->isVisible());
    EXPECT_FALSE(f.tab.upButton()->isEnabled());
    f.land();
    EXPECT_FALSE(f.tab.measuringCard()->isVisible());
    EXPECT_TRUE(f.tab.headerLabel()->text().endsWith(" in 3 items"));
    EXPECT_TRUE(f.tab.map()->isVisible());
    EXPECT_EQ(f.tab.map()->tiles().size(), 3u);
    EXPECT_EQ(f.tab.shownRows().size(), 3u);
    EXPECT_EQ(f.tab.rootButton()->text(), "Home");

    // List only: the map goes, the list stays; a folder opened from the map empties the view state.
    f.tab.setShowMap(false);
    EXPECT_FALSE(f.tab.map()->isVisible());
    EXPECT_TRUE(f.tab.listCard()->isVisible());
    f.tab.setShowMap(true);
    f.tab.setSelection({f.h / "image.iso"});
    f.tab.setFilter({.search = "Proj"});
    EXPECT_EQ(f.tab.shownRows().size(), 1u);
    // The chosen row is hidden by the search but still goes with the bar.
    EXPECT_TRUE(f.tab.selectionBar()->isPresent());
    EXPECT_EQ(f.tab.chosenItems().size(), 1u);

    const auto& tiles = f.tab.map()->tiles();
    const auto projects = std::find_if(tiles.begin(), tiles.end(), [&](const auto& t) {
        return f.tab.map()->entries()[t.entry].name == "Projects";
    });
    ASSERT_NE(projects, tiles.end());
    f.tab.map()->click(static_cast<size_t>(projects - tiles.begin()));
    f.land();
    EXPECT_EQ(f.m.explorerPath(), f.h / "Projects");
    EXPECT_TRUE(f.tab.selection().empty());
    EXPECT_EQ(f.tab.filter(), ListFilter{});
    EXPECT_TRUE(f.tab.showsMap());
    ASSERT_EQ(f.tab.crumbs().size(), 2u);
    EXPECT_EQ(f.tab.crumbs()[1].name, "Projects");
    EXPECT_TRUE(f.tab.upButton()->isEnabled());
    QTest::mouseClick(f.tab.upButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(f.m.explorerPath(), f.h.home);
}

TEST(ExplorerTab, UnderTheRootSlashEveryMeasuringCardCarriesTheWholeDiskNote) {
    Fixture f;
    f.land();
    f.m.setExplorerRoot("/");
    f.m.open(f.h / "Documents", false);
    // The listing lands through the event loop, which has not run since: it is still measuring.
    EXPECT_TRUE(f.tab.measuringCard()->isVisible());
    EXPECT_TRUE(f.tab.wholeDiskNote()->isVisible());
    EXPECT_EQ(f.tab.rootButton()->text(), f.m.capacity() ? QString::fromStdString(f.m.capacity()->name) : "Startup Disk");
    EXPECT_EQ(f.tab.crumbs().size(), 1u + std::count(f.h.home.begin(), f.h.home.end(), '/') + 1u);
    f.land();
}

TEST(ExplorerTab, MoveToTrashSendsEveryChosenItem) {
    Fixture f;
    f.land();
    f.tab.setSelection({f.h / "image.iso", f.h / "Projects"});
    EXPECT_EQ(f.tab.selectionBar()->view().count, "2 selected");
    f.h.confirmer->answers = {0}; // Move to Trash
    QTest::mouseClick(f.tab.selectionBar()->actionButton(), Qt::LeftButton);
    f.land();
    ASSERT_EQ(f.h.confirmer->asked.size(), 1u);
    EXPECT_TRUE(fs::exists(f.h.trash("image.iso")));
    EXPECT_TRUE(fs::exists(f.h.trash("Projects")));
    EXPECT_FALSE(f.tab.selectionBar()->isPresent());
    EXPECT_EQ(f.tab.shownRows().size(), 1u);
}

// Tab reads the explorer as the screen shows it: the toolbar left to right (the crumbs, made anew
// for each folder, between the up button and re-measure), the map switch, the map, the list's
// filter and rows. Return on a crumb opens its folder and the keyboard stays on the breadcrumb.
TEST(ExplorerTab, TabOrderFollowsTheScreenAndCrumbsOpenByKeyboard) {
    Fixture f;
    f.land();
    f.m.open(f.h / "Projects", false);
    f.land();
    f.tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.tab));
    ASSERT_EQ(f.tab.crumbButtons().size(), 2u);
    const auto walk = test::tabWalk(f.tab.rootButton());
    long last = -1;
    for (const QWidget* stop : std::vector<const QWidget*>{f.tab.rootButton(), f.tab.upButton(), f.tab.crumbButtons()[0],
                                                           f.tab.crumbButtons()[1], f.tab.remeasureButton(), f.tab.revealButton(),
                                                           f.tab.viewPicker(), f.tab.map(), f.tab.filterBar()->sortMenu(),
                                                           f.tab.list()->list()}) {
        const long at = test::placeIn(walk, stop);
        EXPECT_GT(at, last) << stop->metaObject()->className() << " " << stop->accessibleName().toStdString();
        last = std::max(last, at);
    }

    // The root menu and the first crumb both read "Home": the menu is heard as the picker it is.
    QWidget* home = f.tab.crumbButtons()[0];
    EXPECT_EQ(f.tab.rootButton()->text(), QStringLiteral("Home"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.tab.rootButton())->text(QAccessible::Name), QStringLiteral("Root, Home"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(home)->text(QAccessible::Name), QStringLiteral("Home"));
    home->setFocus(Qt::TabFocusReason);
    QTest::keyPress(home, Qt::Key_Return); // the crumb goes with the old trail
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
    f.land();
    EXPECT_EQ(f.m.explorerPath(), f.h.home);
    ASSERT_EQ(f.tab.crumbButtons().size(), 1u);
    EXPECT_TRUE(f.tab.crumbButtons()[0]->hasFocus());
}
