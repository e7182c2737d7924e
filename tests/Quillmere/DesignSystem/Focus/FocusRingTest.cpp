#include <gtest/gtest.h>

#include <functional>

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QTest>

#include "DesignSystem/Button.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Theme.h"

using namespace quillmere;

namespace {

// A target that fills its parent, so a ring outside it has to stand further up, in the window.
struct Fixture {
    explicit Fixture(FocusRing ring, bool holderIsParent) {
        Theme::shared().setAppearance(Theme::Appearance::light);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ground);
        window.setPalette(palette);
        other = new QPushButton(QStringLiteral("Other"), &window); // takes the window's first focus
        other->setGeometry(4, 4, 30, 20);
        parent = new QWidget(&window);
        parent->setGeometry(40, 40, 80, 40);
        target = new QWidget(parent);
        target->setGeometry(0, 0, 80, 40);
        holder = holderIsParent ? parent : target;
        holder->setFocusPolicy(Qt::StrongFocus);
        if (holderIsParent) ring.holder = parent;
        ringFocus(target, std::move(ring));
        window.resize(240, 160);
        window.show();
        window.activateWindow();
    }
    ~Fixture() { Theme::shared().setAppearance(Theme::Appearance::system); }

    // Whether the ring shows a pixel into its 3 px outset, left of the target's middle.
    bool ringShows() {
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        const QPoint left = target->mapTo(&window, QPoint(-2, target->height() / 2));
        return Theme::contrast(shot.pixelColor(left), ground) >= 3;
    }

    const QColor ground = Theme::surfaces(false)[1].color;
    QWidget window;
    QPushButton* other;
    QWidget* parent;
    QWidget* target;
    QWidget* holder;
};

} // namespace

// The ring shows for the focus reasons it is told, while the widget it is told holds the focus,
// outside the target where its parent has no room, and goes with the focus.
TEST(FocusRing, ShowsForTheFocusItIsTold) {
    struct Case {
        const char* name;
        bool anyReason;
        bool holderIsParent;
        Qt::FocusReason reason;
        bool shows;
    };
    for (const Case& c : {Case{"keyboard", false, false, Qt::TabFocusReason, true},
                          Case{"click, keyboard only", false, false, Qt::MouseFocusReason, false},
                          Case{"click, any reason", true, false, Qt::MouseFocusReason, true},
                          Case{"holder's focus", true, true, Qt::MouseFocusReason, true}}) {
        Fixture f({.outset = {3, 3, 3, 3}, .anyReason = c.anyReason}, c.holderIsParent);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
        ASSERT_TRUE(f.other->hasFocus());
        EXPECT_FALSE(f.ringShows()) << c.name;
        f.holder->setFocus(c.reason);
        EXPECT_EQ(f.ringShows(), c.shows) << c.name;
        f.other->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(f.ringShows()) << c.name;
    }
}

// Moved with a widget between it and the ring's host, the target keeps its ring round it.
TEST(FocusRing, FollowsTheTargetAsWidgetsBetweenMove) {
    Fixture f({.outset = {3, 3, 3, 3}}, false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    f.target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(f.ringShows());
    f.parent->move(120, 90);
    EXPECT_TRUE(f.ringShows());
    const QImage shot = f.window.grab().toImage();
    EXPECT_LT(Theme::contrast(shot.pixelColor(38, 60), f.ground), 1.2) << "nothing is left where it stood";
}

// The focus comes to a control on a screen that shows only after (Stop's "Start recording"): the
// screen lays the control out as it shows, and the ring stands round it there, not where it stood.
TEST(FocusRing, FollowsATargetLaidOutAsItsScreenShows) {
    Fixture f({}, false); // its target stays out of this
    auto* screen = new QWidget(&f.window);
    screen->setGeometry(0, 30, 240, 130);
    screen->hide();
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(60, 50, 60, 20);
    auto* target = new QWidget(screen);
    target->setFocusPolicy(Qt::StrongFocus);
    target->setFixedSize(80, 30);
    column->addWidget(target);
    ringFocus(target, {.outset = {3, 3, 3, 3}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    target->move(20, 20); // where it stood when the screen last showed: the ring fits in the screen
    target->setFocus(Qt::TabFocusReason);
    screen->show();
    QCoreApplication::processEvents();
    ASSERT_NE(target->pos(), QPoint(0, 0));
    const QImage shot = f.window.grab().toImage();
    for (const QPoint side : {QPoint(-2, 15), QPoint(82, 15), QPoint(40, -2), QPoint(40, 32)})
        EXPECT_GE(Theme::contrast(shot.pixelColor(target->mapTo(&f.window, side)), f.ground), 3) << side.x() << "," << side.y();
}

// A menu or another window that takes the keyboard and hands it back (Escape in a sort menu,
// Cancel in a confirmation) leaves the ring as it was: shown after Tab, not after a click. Both
// for a ring the control draws itself and for one that stands outside it.
TEST(FocusRing, MenusAndWindowsHandTheFocusBackAsItWas) {
    const auto menuOver = [](QWidget* window) {
        QMenu menu;
        menu.addAction(QStringLiteral("Size"));
        menu.popup(window->mapToGlobal(QPoint(10, 10)));
        QTest::qWait(50);
        menu.close();
    };
    const auto windowOver = [](QWidget* window) {
        QWidget over;
        over.resize(80, 40);
        over.show();
        over.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&over));
        over.close();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    };
    for (const auto& [name, over] : {std::pair{"menu", std::function<void(QWidget*)>(menuOver)},
                                     std::pair{"window", std::function<void(QWidget*)>(windowOver)}}) {
        for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason}) {
            SCOPED_TRACE(std::string(name) + (reason == Qt::TabFocusReason ? ", after Tab" : ", after a click"));
            const bool shows = reason == Qt::TabFocusReason;
            Fixture f({.outset = {3, 3, 3, 3}}, false);
            auto* button = new Button(QStringLiteral("Sort"), Button::Role::secondary, &f.window);
            button->move(140, 100);
            button->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
            const QImage buttonAtRest = button->grab().toImage();

            f.target->setFocus(reason);
            ASSERT_EQ(f.ringShows(), shows);
            over(&f.window);
            EXPECT_TRUE(f.target->hasFocus());
            EXPECT_EQ(f.ringShows(), shows) << "a ring outside the control";

            button->setFocus(reason);
            const QImage focused = button->grab().toImage();
            ASSERT_EQ(focused != buttonAtRest, shows);
            over(&f.window);
            EXPECT_TRUE(button->hasFocus());
            EXPECT_EQ(button->grab().toImage(), focused) << "a ring the control draws";
        }
    }
}

// A page's scroll area is a Tab stop, heard by the page's name, while the keys have something to
// scroll in it; where everything shows, Tab goes by it.
TEST(FocusRing, AScrollAreaIsAStopOnlyWhileItScrolls) {
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* area = new QScrollArea(&window);
    area->setGeometry(0, 40, 200, 100);
    auto* content = new QWidget;
    content->setFixedSize(180, 60);
    area->setWidget(content);
    scrollStop(area, QStringLiteral("Disk"), 16);
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    after->move(0, 150);
    window.resize(220, 180);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(area->accessibleName(), QStringLiteral("Disk"));

    // Put after the button that follows it on screen while it was no stop, it keeps that place.
    QWidget::setTabOrder(after, area);
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "nothing to scroll: no stop";

    content->setFixedSize(180, 400);
    QCoreApplication::processEvents();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), area) << "a stop once it scrolls, where it was put";
}

// A list that takes the focus in a page shows whole where it fits, else from its top, or down to
// its current row: Qt brought into view only a point at its top edge, leaving a table that took the
// focus near the page's foot all but hidden under it.
TEST(FocusRing, WhatTakesTheFocusInAPageShowsWhole) {
    QWidget window;
    auto* area = new QScrollArea(&window);
    area->setGeometry(0, 0, 300, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QPushButton(QStringLiteral("Top"), content);
    top->setFixedHeight(150);
    column->addWidget(top);
    QStandardItemModel rows(20, 1);
    auto* table = new QTableView(content);
    table->setModel(&rows);
    table->verticalHeader()->setDefaultSectionSize(20);
    column->addWidget(table);
    area->setWidget(content);
    keepFocusInView(area, 10);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollBar* bar = area->verticalScrollBar();
    const auto shownRange = [&](QWidget* w) {
        const int y = w->mapTo(content, QPoint()).y() - bar->value();
        return std::pair{y, y + w->height()};
    };

    struct Case {
        const char* what;
        int tableHeight;
        int currentRow; // -1: none
        std::function<bool(int top, int bottom, int row)> shown;
    };
    const int h = area->viewport()->height(); // the content ends with the table: no margin below it
    for (const Case& c : std::vector<Case>{
             {"fits: whole", 120, -1, [h](int t, int b, int) { return t >= 10 && b <= h; }},
             {"taller: from its top", 400, -1, [](int t, int, int) { return t == 10; }},
             {"taller, a low current row: down to it", 400, 15, [h](int, int, int r) { return r >= 0 && r <= h - 10; }},
         }) {
        table->setFixedHeight(c.tableHeight);
        column->activate();
        content->adjustSize();
        table->setCurrentIndex(c.currentRow < 0 ? QModelIndex() : rows.index(c.currentRow, 0));
        top->setFocus(Qt::TabFocusReason);
        bar->setValue(0);
        table->setFocus(Qt::TabFocusReason);
        const auto [t, b] = shownRange(table);
        const int row = c.currentRow < 0 ? 0
                                         : table->viewport()->mapTo(content, table->visualRect(table->currentIndex()).bottomLeft()).y() -
                                               bar->value();
        EXPECT_TRUE(c.shown(t, b, row)) << c.what << ": table at " << t << ".." << b << ", row ends at " << row;
    }
}
