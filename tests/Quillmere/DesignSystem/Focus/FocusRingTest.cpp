#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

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
