#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolTip>

#include "Features/Storage/Components/FileRow.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "DesignSystem/Theme.h"
#include "support/AccessEvents.h"
#include "support/EventLoop.h"
#include "support/FakeFileManager.h"
#include "support/HeldKey.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace P = FileRowPresenter;

namespace {

// A list of two rows on a private bus with a fake file manager on it.
struct Fixture {
    test::TempDir dir;
    test::PrivateBus bus{dir};
    QDBusConnection client = bus.connect(QStringLiteral("rows-client"));
    QDBusConnection peer = bus.connect(QStringLiteral("rows-peer"));
    test::FakeFileManager manager;
    std::string file = dir.write("Downloads/photos-2023.zip", "zip");
    std::string folder = dir / "Documents";
    FileRowList list{nullptr, client};

    Fixture() {
        manager.publish(peer);
        list.model()->setItems(
            {{.row = {.path = file, .name = "photos-2023.zip", .bytes = 33'000'000, .kind = StorageKind::archives,
                      .subtitle = "~/Downloads"},
              .selected = false, .toggles = true, .removes = true},
             {.row = {.path = folder, .name = "Documents", .bytes = 4'000'000, .isDirectory = true, .subtitle = "~"},
              .opens = true}});
        list.model()->setMaxBytes(33'000'000);
        list.resize(640, 300);
        list.show();
        QApplication::processEvents();
    }
    ~Fixture() {
        QDBusConnection::disconnectFromBus(QStringLiteral("rows-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("rows-peer"));
    }

    QModelIndex index(int row) const { return list.model()->index(row); }
    // The centre of a part of a row, in the viewport's coordinates.
    QPoint at(int row, P::Part part) const {
        const QRect rect = list.visualRect(index(row));
        const auto g = FileRow::geometry(*list.model()->item(row), rect, list.model()->maxBytes(), true);
        if (part == P::Part::tick) return rect.topLeft() + QPoint(int(g.tick->x + 8), rect.height() / 2);
        if (part == P::Part::none) return rect.topLeft() + QPoint(int(g.text.x + 20), rect.height() / 2);
        for (const auto& [p, box] : g.buttons)
            if (p == part) return rect.topLeft() + QPoint(int(box.x + box.width / 2), int(box.y + box.height / 2));
        ADD_FAILURE() << "no such part";
        return {};
    }
    // As the pointer does it: a click, then the second press that makes it double.
    void doubleClick(int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at(row, P::Part::none));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at(row, P::Part::none));
    }
    QString uri(const std::string& path) const { return QUrl::fromLocalFile(QString::fromStdString(path)).toString(); }
};

} // namespace

TEST(FileRowList, ClicksReachTheHostAndShowInFilesReachesTheFileManager) {
    Fixture f;
    ASSERT_TRUE(f.client.isConnected() && f.peer.isConnected());
    QSignalSpy toggled(&f.list, &FileRowList::toggleRequested);
    QSignalSpy opened(&f.list, &FileRowList::openRequested);
    QSignalSpy removed(&f.list, &FileRowList::removeRequested);
    auto* viewport = f.list.viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.at(0, P::Part::tick));
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled[0][0].toString(), QString::fromStdString(f.file));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.at(0, P::Part::remove));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].toString(), QString::fromStdString(f.file));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.at(1, P::Part::open));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), QString::fromStdString(f.folder));

    // A single click on the row itself does nothing; selection changes only through the tick box.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.at(0, P::Part::none));
    EXPECT_EQ(toggled.count() + opened.count() + removed.count(), 3);

    // The row's Show in Files button, then a double click on a row without open: both reveal.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.at(0, P::Part::reveal));
    ASSERT_TRUE(test::waitFor([&] { return !f.manager.shown.isEmpty(); }));
    EXPECT_EQ(f.manager.shown, QStringList{f.uri(f.file)});
    f.manager.shown.clear();
    f.doubleClick(0);
    ASSERT_TRUE(test::waitFor([&] { return !f.manager.shown.isEmpty(); }));
    EXPECT_EQ(f.manager.shown, QStringList{f.uri(f.file)});

    // A double click on a folder row the host opens: the host, not the file manager.
    f.manager.shown.clear();
    f.doubleClick(1);
    EXPECT_EQ(opened.count(), 2);
    QTest::qWait(50);
    EXPECT_TRUE(f.manager.shown.isEmpty());
}

TEST(FileRowList, ButtonsNameThemselvesInTooltips) {
    Fixture f;
    const auto tipAt = [&](QPoint at) {
        QToolTip::hideText(); // goes after a short delay
        EXPECT_TRUE(test::waitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent help(QEvent::ToolTip, at, f.list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.list.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(tipAt(f.at(0, P::Part::reveal)).contains(QStringLiteral("Show in Files")));
    EXPECT_TRUE(tipAt(f.at(0, P::Part::remove)).contains(QStringLiteral("Remove…")));
    EXPECT_TRUE(tipAt(f.at(1, P::Part::open)).contains(QStringLiteral("Open folder")));
    EXPECT_EQ(tipAt(f.at(0, P::Part::none)), QString());
    QToolTip::hideText();
}

// The row's buttons rest at 0.55 of their strength and come to full strength under the pointer:
// at the glyph's most covered pixel, the resting ink goes 0.55 of the hovered ink's way from the
// row's ground.
TEST(FileRow, ButtonsRestAtAFractionOfTheirInk) {
    FileRowModel model;
    model.setItems({{.row = {.path = "/home/u/a.zip", .name = "a.zip", .bytes = 5, .kind = StorageKind::archives}, .removes = true}});
    model.setMaxBytes(10);
    FileRow row;
    const QRect rect(0, 0, 500, FileRow::rowHeight(false));
    const bool dark = Theme::shared().isDark();
    const QColor ground = Theme::cardColor(dark);
    const auto paint = [&](bool hovered) {
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(ground);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        if (hovered) option.state |= QStyle::State_MouseOver;
        row.paint(&painter, option, model.index(0));
        return image;
    };
    const QImage rest = paint(false), hover = paint(true);
    // Hovered, the row is tinted under its buttons.
    const QColor tint = Theme::over(Theme::withAlpha(Theme::primary(dark), P::kTintOpacity), ground);
    const int ink = dark ? 255 : 0; // the secondary colour is white or black at an opacity
    const auto g = FileRow::geometry(*model.item(0), rect, 10, true);
    ASSERT_FALSE(g.buttons.empty());
    for (const auto& [part, b] : g.buttons) {
        double cover = 0;
        QPoint at;
        for (int y = int(b.y); y < int(b.y + b.height); ++y)
            for (int x = int(b.x); x < int(b.x + b.width); ++x) {
                const double c = double(hover.pixelColor(x, y).red() - tint.red()) / (ink - tint.red());
                if (c > cover) cover = c, at = {x, y};
            }
        ASSERT_GT(cover, 0.4) << "no glyph in button " << int(part);
        const double expected = ground.red() + P::kRestingOpacity * cover * (ink - ground.red());
        EXPECT_NEAR(rest.pixelColor(at).red(), expected, 2.5) << "button " << int(part);
    }
}

TEST(FileRowList, ContextMenuEntriesAct) {
    Fixture f;
    QSignalSpy opened(&f.list, &FileRowList::openRequested);
    QSignalSpy removed(&f.list, &FileRowList::removeRequested);
    const auto titles = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    };
    std::unique_ptr<QMenu> fileMenu(f.list.delegate()->menu(f.index(0), &f.list));
    EXPECT_EQ(titles(fileMenu.get()), (QStringList{"Show in Files", "Open", "Copy Path", "|", "Remove…"}));
    std::unique_ptr<QMenu> folderMenu(f.list.delegate()->menu(f.index(1), &f.list));
    EXPECT_EQ(titles(folderMenu.get()), (QStringList{"Show in Files", "Open", "Copy Path", "|", "Open Folder"}));
    EXPECT_EQ(f.list.delegate()->menu(QModelIndex(), &f.list), nullptr);

    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    fileMenu->actions()[2]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(f.file));
    fileMenu->actions()[4]->trigger();
    EXPECT_EQ(removed.count(), 1);
    folderMenu->actions()[4]->trigger();
    EXPECT_EQ(opened.count(), 1);
    fileMenu->actions()[0]->trigger();
    ASSERT_TRUE(test::waitFor([&] { return !f.manager.shown.isEmpty(); }));
    EXPECT_EQ(f.manager.shown, QStringList{f.uri(f.file)});
}

// From the keyboard alone: the list's row shows the focus; Space ticks it, Return opens it as a
// double click does, Delete asks to remove it, and the Menu key or Shift+F10 opens its menu, whose
// entries do what its buttons do. A click brings no ring.
TEST(FileRowList, KeysTickOpenAndReachWhatARowsButtonsDo) {
    Fixture f;
    QSignalSpy toggled(&f.list, &FileRowList::toggleRequested);
    QSignalSpy opened(&f.list, &FileRowList::openRequested);
    QSignalSpy removed(&f.list, &FileRowList::removeRequested);
    f.list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.list));
    f.list.clearFocus(); // the window gave it the focus; now the keyboard does
    f.list.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(f.list.currentIndex().row(), 0);
    EXPECT_TRUE(f.list.showsFocus(f.index(0)));

    QTest::keyClick(&f.list, Qt::Key_Space);
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled[0][0].toString(), QString::fromStdString(f.file));
    test::holdKey(&f.list, Qt::Key_Space, 5); // ticks once, not with every repeat
    EXPECT_EQ(toggled.count(), 2);
    QTest::keyClick(&f.list, Qt::Key_Delete);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].toString(), QString::fromStdString(f.file));

    // The folder row: no tick box and no removal, but it opens in the host.
    QTest::keyClick(&f.list, Qt::Key_Down);
    ASSERT_EQ(f.list.currentIndex().row(), 1);
    EXPECT_TRUE(f.list.showsFocus(f.index(1)));
    EXPECT_FALSE(f.list.showsFocus(f.index(0)));
    QTest::keyClick(&f.list, Qt::Key_Space);
    QTest::keyClick(&f.list, Qt::Key_Delete);
    EXPECT_EQ(toggled.count() + removed.count(), 3);
    QTest::keyClick(&f.list, Qt::Key_Return);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), QString::fromStdString(f.folder));

    const auto titles = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    };
    QTest::keyClick(&f.list, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (QStringList{"Show in Files", "Open", "Copy Path", "Open Folder"}));
    EXPECT_EQ(menu->activeAction(), menu->actions().front());
    menu->close();
    QTest::keyClick(&f.list, Qt::Key_Up);
    QTest::keyClick(&f.list, Qt::Key_Menu);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(titles(menu).last(), "Remove…");
    menu->actions().last()->trigger();
    menu->close();
    EXPECT_EQ(removed.count(), 2);

    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.at(1, P::Part::none));
    EXPECT_FALSE(f.list.showsFocus(f.list.currentIndex()));
}

// What a screen reader hears: the list holding one item per row, the keyboard's row its focused
// child with the row's name, folder and tick as a check state; the tick box and buttons inside it
// named as the row shows them, and the row's actions doing what its keys do.
TEST(FileRowList, AScreenReaderHearsTheRowTheKeyboardIsOn) {
    Fixture f;
    QSignalSpy removed(&f.list, &FileRowList::removeRequested);
    f.list.setAccessibleName(QStringLiteral("Largest"));
    f.list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.list));
    f.list.setFocus(Qt::TabFocusReason);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&f.list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Largest");
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface* row = list->focusChild();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, list->child(0));
    EXPECT_EQ(row->parent(), list);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith("photos-2023.zip, 33"));
    // The bridge carries no "checkable": the description says the row is unticked.
    EXPECT_EQ(row->text(QAccessible::Description), "Not selected, ~/Downloads");
    EXPECT_TRUE(row->state().focused);
    EXPECT_TRUE(row->state().checkable);
    EXPECT_FALSE(row->state().checked);
    ASSERT_EQ(row->childCount(), 3);
    QAccessibleInterface* tick = row->child(0);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    EXPECT_EQ(tick->text(QAccessible::Name), "Select photos-2023.zip");
    EXPECT_EQ(row->child(1)->text(QAccessible::Name), "Show in Files");
    EXPECT_EQ(row->child(2)->text(QAccessible::Name), "Remove…");
    EXPECT_TRUE(row->rect().contains(tick->rect()));

    // The host ticks it: the row and its tick box say so.
    f.list.model()->setSelection({f.file});
    EXPECT_TRUE(row->state().checked);
    EXPECT_EQ(row->text(QAccessible::Description), "~/Downloads");
    EXPECT_EQ(tick->text(QAccessible::Name), "Deselect photos-2023.zip");
    QAccessibleActionInterface* actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    EXPECT_EQ(actions->keyBindingsForAction(QStringLiteral("Remove…")), QStringList{"Delete"});
    EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::showMenuAction()), QStringList{"Shift+F10"});
    actions->doAction(QStringLiteral("Remove…"));
    ASSERT_TRUE(test::waitFor([&] {
        QApplication::processEvents();
        return removed.count() == 1;
    }));

    // Down: the focused child follows; the folder row has no tick.
    QTest::keyClick(&f.list, Qt::Key_Down);
    QAccessibleInterface* folder = list->focusChild();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder, list->child(1));
    EXPECT_TRUE(folder->text(QAccessible::Name).startsWith("Documents, "));
    EXPECT_FALSE(folder->state().checkable);
    EXPECT_FALSE(row->state().focused);
    ASSERT_EQ(folder->childCount(), 2);
    EXPECT_EQ(folder->child(1)->text(QAccessible::Name), "Open folder");

    // New rows: the old children go; the new ones are heard.
    f.list.model()->setItems({{.row = {.path = f.folder, .name = "Documents", .bytes = 1, .isDirectory = true}}});
    EXPECT_EQ(list->childCount(), 1);
    EXPECT_TRUE(list->child(0)->text(QAccessible::Name).startsWith("Documents, "));
}

// The keyboard coming to the list is heard once, as the row it lands on: not as that row, the list
// and the row again; the same on coming back to a row made current before.
TEST(FileRowList, TheKeyboardComingToTheListIsHeardOnceOnItsRow) {
    Fixture f;
    f.list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.list));
    test::AccessEvents heard;
    const auto landing = [&](Qt::FocusReason reason) {
        f.list.clearFocus();
        QApplication::processEvents();
        heard.clear();
        f.list.setFocus(reason);
        QApplication::processEvents();
        return heard.focused();
    };
    auto told = landing(Qt::TabFocusReason);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith("photos-2023.zip, ")) << told[0].toStdString();
    QTest::keyClick(&f.list, Qt::Key_Down);
    told = landing(Qt::BacktabFocusReason);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith("Documents, ")) << told[0].toStdString();
}

// A tick flipped either way is heard with the row's new description ("Not selected, …" or not),
// told before the tick itself, as a reader speaks a state change with what it was told last; the
// row that did not change says nothing, nor do the row's buttons, which have no tick ("Select All"
// was heard as "checked 0" on every "Show in Files" and "Remove…").
TEST(FileRowList, ATickIsHeardWithItsNewDescriptionBothWays) {
    Fixture f;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&f.list);
    for (int part = 0; part < 3; ++part) list->child(0)->child(part); // a reader met the tick box and the buttons
    test::AccessEvents heard;
    for (const bool ticked : {true, false}) {
        heard.clear();
        f.list.model()->setSelection(ticked ? std::set<std::string>{f.file} : std::set<std::string>{});
        const auto row = heard.where([](const test::AccessEvents::Event& e) { return e.child == 0; });
        ASSERT_EQ(row.size(), 2u) << ticked;
        EXPECT_EQ(row[0].type, QAccessible::DescriptionChanged) << ticked;
        EXPECT_EQ(row[0].description, ticked ? "~/Downloads" : "Not selected, ~/Downloads");
        EXPECT_EQ(row[1].type, QAccessible::StateChanged) << ticked;
        EXPECT_TRUE(row[1].changed.checked) << ticked;
        EXPECT_EQ(row[1].state.checked, ticked);
        // Its tick box is named for what pressing it would do next, told before its state.
        const auto box = heard.where([](const test::AccessEvents::Event& e) { return e.role == QAccessible::CheckBox; });
        ASSERT_EQ(box.size(), 2u) << ticked;
        EXPECT_EQ(box[0].type, QAccessible::NameChanged);
        EXPECT_EQ(box[0].name, ticked ? "Deselect photos-2023.zip" : "Select photos-2023.zip");
        EXPECT_EQ(box[1].type, QAccessible::StateChanged);
        EXPECT_TRUE(heard.where([](const test::AccessEvents::Event& e) { return e.child == 1; }).empty()) << "the folder row did not change";
        EXPECT_TRUE(heard.where([](const test::AccessEvents::Event& e) { return e.role == QAccessible::Button; }).empty()) << ticked;
    }
}

TEST(FileRowList, ModelKeepsRowsSelectionAndHeights) {
    FileRowList list;
    FileRowModel& model = *list.model();
    model.setItems({{.row = {.path = "/a", .name = "a"}, .selected = false, .toggles = true},
                    {.row = {.path = "/b", .name = "b"}},
                    {.row = {.path = "/c", .name = "c"}, .selected = true, .toggles = true}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setSelection({"/a", "/b"});
    EXPECT_EQ(changed.count(), 2); // a became selected, c was cleared; b is not selectable
    EXPECT_EQ(model.item(0)->selected, true);
    EXPECT_EQ(model.item(1)->selected, std::nullopt);
    EXPECT_EQ(model.item(2)->selected, false);

    EXPECT_TRUE(model.remove("/b"));
    EXPECT_FALSE(model.remove("/b"));
    EXPECT_EQ(model.rowOf("/c"), 1);
    EXPECT_TRUE(list.uniformItemSizes());
    model.setItems({{.row = {.path = "/a", .name = "a", .subtitle = "~"}}, {.row = {.path = "/b", .name = "b"}}});
    EXPECT_FALSE(list.uniformItemSizes());
    EXPECT_GT(FileRow::rowHeight(true), FileRow::rowHeight(false));
    list.setGrowsWithContent(true);
    EXPECT_EQ(list.height(), FileRow::rowHeight(true) + FileRow::rowHeight(false));
}

TEST(FileRowList, TenThousandRowsHoldNoWidgetPerRow) {
    FileRowList list;
    list.resize(800, 600);
    list.show();
    QApplication::processEvents();
    const auto widgetsWhenEmpty = list.findChildren<QWidget*>().size();
    std::vector<FileRowItem> items;
    for (int i = 0; i < 10'000; ++i)
        items.push_back({.row = {.path = "/home/u/file-" + std::to_string(i) + ".iso", .name = "file-" + std::to_string(i) + ".iso",
                                 .bytes = static_cast<uint64_t>(i) * 1000, .kind = StorageKind::installers},
                         .selected = i % 3 == 0, .toggles = true, .removes = true});
    list.model()->setItems(std::move(items));
    list.scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(list.findChildren<QWidget*>().size(), widgetsWhenEmpty);
    for (int row : {0, 5000, 9999}) EXPECT_EQ(list.itemDelegateForIndex(list.model()->index(row)), list.delegate());
    EXPECT_TRUE(list.uniformItemSizes());
    EXPECT_TRUE(list.indexAt(QPoint(10, list.viewport()->height() - 5)).row() > 9000);
}
