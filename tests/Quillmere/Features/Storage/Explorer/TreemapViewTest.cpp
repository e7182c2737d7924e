/*
 * Drives a shown map widget with mouse, keyboard and accessibility calls, and checks what comes
 * out of it. Opening and removing leave the map as signals, which the tests record with spies;
 * showing an item goes over a private bus to a fake file manager that notes the addresses it was
 * given. Each test builds its own fixture, in which tile numbers match entry numbers. Bus calls
 * and some accessibility actions arrive later, so the tests run the event loop before they check
 * for them.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "Features/Storage/Explorer/TreemapView.h"
#include "support/AccessEvents.h"
#include "support/EventLoop.h"
#include "support/FakeFileManager.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A map of a folder, a package, a file and the remainder, on a private bus with a fake file
// manager.
struct Fixture {
    // The order of the members matters: the bus needs the directory, the connections need the bus,
    // and the map needs its client connection. Destruction runs the other way, so the map goes
    // before everything it was built on.
    test::TempDir dir;
    test::PrivateBus bus{dir};
    // Two connections, so that a request really crosses the bus: the map calls from this one and
    // the fake manager answers on the other.
    QDBusConnection client = bus.connect(QStringLiteral("map-client"));
    QDBusConnection peer = bus.connect(QStringLiteral("map-peer"));
    test::FakeFileManager manager;
    // Sizes fall from 4000 to 1000, and none is zero, so each entry gets a tile and the tiles keep
    // this order.
    std::vector<FolderEntry> entries{
        {.path = dir / "Projects", .name = "Projects", .bytes = 4000, .fileCount = 12, .isDirectory = true},
        {.path = dir.mkdir("Tool.app"), .name = "Tool.app", .bytes = 3000, .isDirectory = true, .isPackage = true},
        {.path = dir.write("notes.txt", "x"), .name = "notes.txt", .bytes = 2000},
        {.path = dir / "(rest)", .name = "5 smaller items", .bytes = 1000, .isRemainder = true}};
    TreemapView map{nullptr, client};

    Fixture() {
        manager.publish(peer);
        map.setEntries(entries);
        // The size must be set and the show events handled before a test asks for tile positions,
        // since the layout depends on the width and height.
        map.resize(800, 320);
        map.show();
        QApplication::processEvents();
    }
    // Qt keeps connections by name, and the next fixture uses the same two names, so they are
    // given up here. The connection itself lasts until the members holding it are destroyed.
    ~Fixture() {
        QDBusConnection::disconnectFromBus(QStringLiteral("map-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("map-peer"));
    }
    // Uses at(), so a wrong tile number throws instead of reading past the end.
    QPoint centre(size_t tile) const {
        const Rect& r = map.tiles().at(tile).rect;
        return {int(r.x + r.width / 2), int(r.y + r.height / 2)};
    }
};

// Separators become "-", so one comparison covers the entries, their order and their grouping.
QStringList titles(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST(TreemapView, ClicksOpenFoldersShowOthersAndIgnoreTheRemainder) {
    Fixture f;
    ASSERT_EQ(f.map.tiles().size(), 4u);
    EXPECT_EQ(f.map.accessibleName(), "Space map");
    QSignalSpy opened(&f.map, &TreemapView::openRequested);

    QTest::mouseClick(&f.map, Qt::LeftButton, {}, f.centre(0));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].value<FolderEntry>().path, f.entries[0].path);

    QTest::mouseClick(&f.map, Qt::LeftButton, {}, f.centre(1)); // a package is shown, not opened
    // The request travels over the bus, so the test keeps handling events until it has arrived.
    ASSERT_TRUE(test::waitFor([&] {
        QApplication::processEvents();
        return !f.manager.shown.isEmpty();
    }));
    EXPECT_EQ(f.manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(f.entries[1].path)).toString()});

    f.manager.shown.clear();
    QTest::mouseClick(&f.map, Qt::LeftButton, {}, f.centre(3));
    // Nothing should arrive, and that can only be seen by giving a stray request time to come in.
    QTest::qWait(100);
    QApplication::processEvents();
    EXPECT_TRUE(f.manager.shown.isEmpty());
    // Still the one signal from the folder: neither the package nor the remainder asked to be
    // opened.
    EXPECT_EQ(opened.size(), 1);
}

TEST(TreemapView, MenusHoverAndRemoval) {
    Fixture f;
    // Made without a parent, the menu belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> folder(f.map.menu(0, nullptr));
    EXPECT_EQ(titles(folder.get()), (QStringList{"Open Folder", "Show in Files", "-", "Remove…"}));
    std::unique_ptr<QMenu> package(f.map.menu(1, nullptr));
    EXPECT_EQ(titles(package.get()), (QStringList{"Show in Files", "-", "Remove…"}));
    EXPECT_EQ(f.map.menu(3, nullptr), nullptr);

    QSignalSpy removed(&f.map, &TreemapView::removeRequested);
    package->actions().last()->trigger();
    // The map only asks for the removal; the signal carries the entry and is there as soon as the
    // action is triggered.
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].value<FolderEntry>().path, f.entries[1].path);

    // The remainder still lights up under the pointer; moving on hands the hover over.
    QTest::mouseMove(&f.map, f.centre(3));
    EXPECT_EQ(f.map.hovered(), f.entries[3].path);
    QTest::mouseMove(&f.map, f.centre(0));
    EXPECT_EQ(f.map.hovered(), f.entries[0].path);
    // Sent by hand, so the result does not depend on where the real pointer is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.map, &leave);
    EXPECT_EQ(f.map.hovered(), std::nullopt);

    // New entries drop the hover and lay out again.
    f.map.setEntries({f.entries[2]});
    EXPECT_EQ(f.map.tiles().size(), 1u);
}

// From the keyboard the map is one Tab stop: the arrows go from tile to tile, Return does what a
// click does, Delete and Shift+F10 reach the tile's menu. A screen reader hears the map holding one
// button per tile, the keyboard's tile focused, its menu's entries as actions.
TEST(TreemapView, KeysGoFromTileToTileAndActOnThem) {
    Fixture f;
    QSignalSpy opened(&f.map, &TreemapView::openRequested);
    QSignalSpy removed(&f.map, &TreemapView::removeRequested);
    f.map.activateWindow();
    // A widget has the keyboard focus only in an active window, so the keys below need this first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.map));
    f.map.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(f.map.current(), 0u);
    QTest::keyClick(&f.map, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].value<FolderEntry>().path, f.entries[0].path);
    // The expected tile is worked out from the actual layout, so the test holds if the tiles are
    // arranged differently.
    const auto right = TreemapPresenter::neighbour(f.map.tiles(), 0, TreemapPresenter::Direction::right);
    ASSERT_TRUE(right.has_value());
    QTest::keyClick(&f.map, Qt::Key_Right);
    EXPECT_EQ(f.map.current(), right);

    // The remainder does nothing and has no menu.
    QTest::keyClick(&f.map, Qt::Key_End);
    ASSERT_EQ(f.map.current(), 3u);
    QTest::keyClick(&f.map, Qt::Key_Return);
    QTest::keyClick(&f.map, Qt::Key_Delete);
    QTest::keyClick(&f.map, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(removed.size(), 0);

    QTest::keyClick(&f.map, Qt::Key_Home);
    QTest::keyClick(&f.map, Qt::Key_F10, Qt::ShiftModifier);
    // The menu opens without blocking, otherwise the key click would not return while it is up.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (QStringList{"Open Folder", "Show in Files", "-", "Remove…"}));
    EXPECT_EQ(menu->activeAction(), menu->actions().front());
    menu->actions().last()->trigger();
    menu->close();
    QTest::keyClick(&f.map, Qt::Key_Delete);
    // Two removals by now: the first from the menu entry, the second from the Delete key, which
    // needs no menu.
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[1][0].value<FolderEntry>().path, f.entries[0].path);

    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(&f.map);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->text(QAccessible::Name), "Space map");
    ASSERT_EQ(map->childCount(), 4);
    QAccessibleInterface* tile = map->focusChild();
    ASSERT_NE(tile, nullptr);
    // Compares pointers: asking twice for the same tile must give the same interface.
    EXPECT_EQ(tile, map->child(0));
    EXPECT_EQ(map->indexOfChild(tile), 0);
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_TRUE(tile->text(QAccessible::Name).startsWith("Projects, "));
    EXPECT_TRUE(tile->state().focused);
    const QStringList actions = tile->actionInterface()->actionNames();
    for (const char* action : {"Open Folder", "Show in Files", "Remove…"}) EXPECT_TRUE(actions.contains(action)) << action;
    EXPECT_EQ(map->child(3)->role(), QAccessible::StaticText);
    EXPECT_TRUE(map->child(3)->actionInterface()->actionNames().isEmpty());
    // Pressing through accessibility opens the folder as Return did, but the signal may come
    // later, so the test waits for the second one.
    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::waitFor([&] {
        QApplication::processEvents();
        return opened.size() == 2;
    }));
}

// The keyboard coming to the map is heard once, as the tile it lands on, not as the map and then
// the tile.
TEST(TreemapView, TheKeyboardComingToTheMapIsHeardOnceOnItsTile) {
    Fixture f;
    f.map.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.map));
    f.map.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&f.map, Qt::Key_End);
    f.map.clearFocus();
    // Flushes what the earlier focus changes caused before the recorder exists, so it hears only
    // the return to the map.
    QApplication::processEvents();
    test::AccessEvents heard;
    f.map.setFocus(Qt::BacktabFocusReason);
    QApplication::processEvents();
    const std::vector<QString> told = heard.focused();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith("5 smaller items")) << told[0].toStdString();
}
