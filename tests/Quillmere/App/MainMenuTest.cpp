/*
 * Drives the menu bar of a real main window and checks that menus, shortcuts and the navigation
 * model agree. MenuFixture shows and activates the window; the tests then send key events or
 * trigger actions and read the result from the model, the action states or the open popup. Pages
 * chosen by key, menu or model all end in the same Navigation object, whose history decides when
 * Back and Forward are enabled. The order of keys matters in the menu tests, as a key goes to the
 * menu the one before left open.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "App/MainWindow.h"
#include "support/AccessEvents.h"
#include "support/ShellFixture.h"

using namespace quillmere;

namespace {

// Gives each test its own shell with the main window shown and active. Qt delivers a window's
// shortcuts only while that window is active, so the constructor waits for this; it uses EXPECT
// because ASSERT returns from its function and cannot be used in a constructor.
struct MenuFixture : test::ShellFixture {
    MainWindow* window = nullptr;

    MenuFixture() {
        app->windows().showMainWindow();
        window = app->windows().window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Compares the shown text exactly and returns the first match, or nullptr when no menu has
    // that title.
    QMenu* menu(const QString& title) const {
        for (QAction* top : window->menuBar()->actions())
            if (top->text() == title) return top->menu();
        return nullptr;
    }
    // Looks only at the menu's direct actions, not into submenus. The text must match as shown
    // now, so an entry that renames itself, such as Hide Sidebar, has to be looked up before it
    // changes.
    QAction* item(const QString& menuTitle, const QString& title) const {
        if (QMenu* m = menu(menuTitle))
            for (QAction* a : m->actions())
                if (a->text() == title) return a;
        return nullptr;
    }
    void press(QKeyCombination key) { QTest::keyClick(window, key.key(), key.keyboardModifiers()); }
    Page page() { return model().navigation().selectedPage(); }
};

} // namespace

TEST(MainMenu, MenusAndTheGoMenusPagesInShortcutOrder) {
    MenuFixture f;
    QStringList menus;
    for (QAction* top : f.window->menuBar()->actions()) menus << top->text();
    EXPECT_EQ(menus, (QStringList{"Quillmere", "Edit", "View", "Go", "Window", "Help"}));

    QStringList titles;
    QStringList keys;
    // Each page's symbol is drawn when the menu first opens.
    emit f.menu(QStringLiteral("Go"))->aboutToShow();
    for (QAction* a : f.menu(QStringLiteral("Go"))->actions()) {
        // Separators and the entries without a check mark, such as Back and Forward, are passed
        // over, which leaves the pages alone.
        if (a->isSeparator() || !a->isCheckable()) continue;
        titles << a->text();
        keys << a->shortcut().toString();
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    }
    ASSERT_EQ(titles.size(), 22);
    EXPECT_EQ(titles.front(), QStringLiteral("Overview"));
    EXPECT_EQ(titles[8], QStringLiteral("Thermal"));
    EXPECT_EQ(titles.back(), QStringLiteral("Settings"));
    EXPECT_EQ(keys[0], QStringLiteral("Ctrl+1"));
    EXPECT_EQ(keys[8], QStringLiteral("Ctrl+9"));
    EXPECT_EQ(keys[9], QString()); // the tenth and later have none
    for (const auto& [menu, title] : std::vector<std::pair<QString, QString>>{
             {"Quillmere", "About Quillmere"}, {"Quillmere", "Check for Updates\u2026"}, {"Quillmere", "Settings\u2026"},
             {"Quillmere", "Quit Quillmere"}, {"Edit", "Search Pages"}, {"View", "Enter Full Screen"},
             {"Window", "Quillmere"}, {"Help", "Report a Bug\u2026"}, {"Help", "Disclaimer and Trademarks\u2026"}})
        EXPECT_NE(f.item(menu, title), nullptr) << menu.toStdString() << " / " << title.toStdString();
}

TEST(MainMenu, CtrlDigitsAndBackAndForwardDriveTheNavigation) {
    MenuFixture f;
    QAction* back = f.item(QStringLiteral("Go"), QStringLiteral("Back"));
    QAction* forward = f.item(QStringLiteral("Go"), QStringLiteral("Forward"));
    ASSERT_TRUE(back && forward);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    f.press(Qt::CTRL | Qt::Key_BracketLeft); // disabled: nothing happens
    EXPECT_EQ(f.page(), Page::overview);

    // The digits follow the page order: 3 is the CPU page and 4 the memory page. Each choice puts
    // the page left behind on the back stack, so two steps back lead through CPU to the overview.
    f.press(Qt::CTRL | Qt::Key_3);
    EXPECT_EQ(f.page(), Page::cpu);
    f.press(Qt::CTRL | Qt::Key_4);
    EXPECT_EQ(f.page(), Page::memory);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(f.item(QStringLiteral("Go"), QStringLiteral("Memory"))->isChecked());
    EXPECT_FALSE(f.item(QStringLiteral("Go"), QStringLiteral("CPU"))->isChecked());

    f.press(Qt::CTRL | Qt::Key_BracketLeft);
    EXPECT_EQ(f.page(), Page::cpu);
    EXPECT_TRUE(forward->isEnabled());
    f.press(Qt::ALT | Qt::Key_Left); // the platform's Back key
    EXPECT_EQ(f.page(), Page::overview);
    EXPECT_FALSE(back->isEnabled());
    f.press(Qt::CTRL | Qt::Key_BracketRight);
    EXPECT_EQ(f.page(), Page::cpu);
    f.press(Qt::ALT | Qt::Key_Right);
    EXPECT_EQ(f.page(), Page::memory);
    EXPECT_FALSE(forward->isEnabled());

    f.press(Qt::CTRL | Qt::Key_1);
    EXPECT_EQ(f.page(), Page::overview);
    EXPECT_TRUE(f.item(QStringLiteral("Go"), QStringLiteral("Overview"))->isChecked());
    // Chosen again from the menu, the page stays checked.
    f.item(QStringLiteral("Go"), QStringLiteral("Overview"))->trigger();
    // Triggering a lone checkable QAction flips its mark, which would leave the page still shown
    // without one.
    EXPECT_TRUE(f.item(QStringLiteral("Go"), QStringLiteral("Overview"))->isChecked());
    // A page chosen elsewhere (the sidebar) moves the check mark too.
    f.model().navigation().setSelectedPage(Page::storage);
    EXPECT_TRUE(f.item(QStringLiteral("Go"), QStringLiteral("Storage"))->isChecked());
}

// F10 reaches the menu bar, as on the desktop's other programs: its first menu opens on its
// first item, Right and Left go on to the next and the previous menu (round the ends), each open
// on its first item, and Escape closes it.
TEST(MainMenu, F10OpensTheFirstMenuAndTheArrowsGoFromMenuToMenu) {
    MenuFixture f;
    QMenuBar* bar = f.window->menuBar();
    QMenu* first = f.menu(QStringLiteral("Quillmere"));
    ASSERT_NE(first, nullptr);
    f.press(QKeyCombination(Qt::Key_F10));
    ASSERT_TRUE(first->isVisible());
    EXPECT_EQ(bar->activeAction(), first->menuAction());
    EXPECT_EQ(first->activeAction(), first->actions().front());

    // The key to press, then the menu that must open and the item that must be highlighted.
    struct Step {
        Qt::Key key;
        const char* opens;
        const char* onItem;
    };
    for (const Step& s : {Step{Qt::Key_Right, "Edit", "Undo"}, Step{Qt::Key_Right, "View", "Hide Sidebar"},
                          Step{Qt::Key_Left, "Edit", "Undo"}, Step{Qt::Key_Left, "Quillmere", "About Quillmere"},
                          Step{Qt::Key_Left, "Help", "Report a Bug\u2026"}, Step{Qt::Key_Right, "Quillmere", "About Quillmere"}}) {
        // Asked for again at every step, since the key has to reach the menu that the step before
        // opened.
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr) << s.opens;
        QTest::keyClick(open, s.key);
        QMenu* next = f.menu(QString::fromUtf8(s.opens));
        ASSERT_NE(next, nullptr) << s.opens;
        EXPECT_TRUE(next->isVisible()) << s.opens;
        // The menu left must have closed; comparing the pointers keeps the check from failing on
        // the one just opened.
        EXPECT_FALSE(open->isVisible() && open != next) << s.opens;
        EXPECT_EQ(bar->activeAction(), next->menuAction()) << s.opens;
        ASSERT_NE(next->activeAction(), nullptr) << s.opens;
        EXPECT_EQ(next->activeAction()->text(), QString::fromUtf8(s.onItem)) << s.opens;
    }
    // The last step came back round to the first menu, so first is the one open.
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
}

// With a page left behind, Back stands above the pages and can be taken; Go still opens on the
// page shown, heard as the menu's title and that page alone, whether the arrows bring it from
// another menu or Down opens it from the bar after Escape.
TEST(MainMenu, GoOpensOnThePageShown) {
    MenuFixture f;
    f.press(Qt::CTRL | Qt::Key_3);
    f.press(Qt::CTRL | Qt::Key_4);
    QMenu* go = f.menu(QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(f.item(QStringLiteral("Go"), QStringLiteral("Back"))->isEnabled());
    f.press(QKeyCombination(Qt::Key_F10));
    // F10 opens Quillmere and two Rights reach View. The recorder starts only then, so it hears
    // nothing but the third Right, which opens Go.
    for (int step = 0; step < 2; ++step) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    test::AccessEvents heard;
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    ASSERT_TRUE(go->isVisible());
    ASSERT_NE(go->activeAction(), nullptr);
    EXPECT_EQ(go->activeAction()->text(), QStringLiteral("Memory"));
    EXPECT_EQ(heard.focused(), (std::vector<QString>{QStringLiteral("Go"), QStringLiteral("Memory")}));

    QTest::keyClick(go, Qt::Key_Escape);
    ASSERT_FALSE(go->isVisible());
    // Escape closes the menu but leaves Go current in the bar, so Down opens it again.
    QTest::keyClick(f.window->menuBar(), Qt::Key_Down);
    ASSERT_TRUE(go->isVisible());
    ASSERT_NE(go->activeAction(), nullptr);
    EXPECT_EQ(go->activeAction()->text(), QStringLiteral("Memory"));
    QTest::keyClick(go, Qt::Key_Return);
    EXPECT_EQ(f.page(), Page::memory);
}

// A held Ctrl+[ goes back once for each of the key's repeats, as every held shortcut acts.
TEST(MainMenu, AHeldBackGoesBackWithEveryRepeat) {
    MenuFixture f;
    for (Qt::Key digit : {Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8})
        f.press(Qt::CTRL | digit);
    // Seven different pages chosen from the overview give at least seven entries, enough for the
    // six steps back below.
    const size_t before = f.model().navigation().backStack().size();
    ASSERT_GE(before, 7u);
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : f.window;
    // One first press, then five release and press pairs marked as auto-repeat, as a held key
    // sends them: 1 + 5 = 6 steps back.
    QTest::simulateEvent(focus, true, Qt::Key_BracketLeft, Qt::ControlModifier, QString(), false);
    for (int i = 0; i < 5; ++i) {
        QTest::simulateEvent(focus, false, Qt::Key_BracketLeft, Qt::ControlModifier, QString(), true);
        QTest::simulateEvent(focus, true, Qt::Key_BracketLeft, Qt::ControlModifier, QString(), true);
    }
    QTest::simulateEvent(focus, false, Qt::Key_BracketLeft, Qt::ControlModifier, QString(), false);
    EXPECT_EQ(f.model().navigation().backStack().size(), before - 6);
}

TEST(MainMenu, SidebarSettingsAndSearchOpenTheWindow) {
    MenuFixture f;
    // Closing only hides the window: the pointer and its actions stay in use, and each action
    // triggered below must show the window again.
    f.window->close();
    QAction* sidebar = f.item(QStringLiteral("View"), QStringLiteral("Hide Sidebar"));
    ASSERT_NE(sidebar, nullptr);
    sidebar->trigger();
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_FALSE(f.model().navigation().sidebarVisible());
    EXPECT_EQ(sidebar->text(), QStringLiteral("Show Sidebar"));

    f.window->close();
    int searches = 0;
    QObject::connect(&f.model().navigation(), &Navigation::sidebarSearchRequested, [&] { ++searches; });
    f.item(QStringLiteral("Edit"), QStringLiteral("Search Pages"))->trigger();
    EXPECT_TRUE(f.window->isVisible());
    // The sidebar was hidden above; a search needs it, so it comes back and the menu text follows.
    EXPECT_TRUE(f.model().navigation().sidebarVisible());
    EXPECT_EQ(sidebar->text(), QStringLiteral("Hide Sidebar"));
    EXPECT_EQ(searches, 1);

    f.window->close();
    f.item(QStringLiteral("Quillmere"), QStringLiteral("Settings\u2026"))->trigger();
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.page(), Page::settings);
}
