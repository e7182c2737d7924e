#include <gtest/gtest.h>

#include "support/KeyProbe.h"

using namespace quillmere;
using test::KeyProbe;

// Escape out of a menu a button opened (Export's, a picker's) gives the focus back to the button,
// and a screen reader is told so: on X the window that opened the menu stays active, and Qt hands
// the focus back without a word.
TEST(MenuFocus, EscapeOutOfAButtonsMenuIsHeardBackOnTheButton) {
    test::VirtualDisplay display({640, 400});
    if (const std::string why = KeyProbe::missing(display); !why.empty()) GTEST_SKIP() << why;
    KeyProbe probe(display, {QStringLiteral("menus")});
    ASSERT_GE(probe.waitFor(QStringLiteral("ready")), 0);
    const int first = probe.waitFor(QStringLiteral("focus Export"));
    ASSERT_GE(first, 0);
    probe.keys({QStringLiteral("key"), QStringLiteral("Tab")});
    const int picker = probe.waitFor(QStringLiteral("focus Name"), first);
    ASSERT_GE(picker, 0) << probe.said(0).join(QLatin1Char('\n')).toStdString();
    probe.keys({QStringLiteral("key"), QStringLiteral("shift+Tab")});
    int from = probe.waitFor(QStringLiteral("focus Export"), picker);
    ASSERT_GE(from, 0);

    for (const char* button : {"Export", "Name"}) {
        const QString heard = QStringLiteral("focus ") + QString::fromLatin1(button);
        probe.keys({QStringLiteral("key"), QStringLiteral("Return")});
        const int shown = probe.waitFor(QStringLiteral("shown"), from);
        ASSERT_GE(shown, 0) << button;
        probe.keys({QStringLiteral("key"), QStringLiteral("Escape")});
        const int hidden = probe.waitFor(QStringLiteral("hidden"), shown);
        ASSERT_GE(hidden, 0) << button;
        EXPECT_GE(probe.waitFor(heard, hidden), 0) << button << ":\n" << probe.said(shown).join(QLatin1Char('\n')).toStdString();
        const int settled = probe.settle();
        ASSERT_GE(settled, 0) << button;
        EXPECT_EQ(probe.said(hidden).count(heard), 1) << button << ": heard once";
        probe.keys({QStringLiteral("key"), QStringLiteral("Tab")}); // on to the picker
        from = settled;
    }
}

// F10, then Right and Left from menu to menu: a screen reader hears each new menu's title and the
// item it opens on, and nothing else: not the window's focused control, which Qt passed the focus
// through on the way, nor an item the menu left at once, nor the window activated again as a menu
// closes and the next opens (it stays active all the while). A menu holding a checked item (the
// Go menu, on the page shown) opens on it, though items it can take stand above it; so does Down
// on the bar once Escape has closed the menu.
TEST(MenuFocus, GoingFromMenuToMenuIsHeardOnceOnTheNewMenusItem) {
    test::VirtualDisplay display({640, 400});
    if (const std::string why = KeyProbe::missing(display); !why.empty()) GTEST_SKIP() << why;
    KeyProbe probe(display, {QStringLiteral("menus")});
    ASSERT_GE(probe.waitFor(QStringLiteral("ready")), 0);
    int from = probe.waitFor(QStringLiteral("focus Export"));
    ASSERT_GE(from, 0);
    ++from;
    struct Step {
        const char* key;
        QStringList heard;
    };
    for (const Step& s : {Step{"F10", {"File", "Open"}}, Step{"Right", {"Edit", "Undo"}}, Step{"Right", {"Go", "Reports"}},
                          Step{"Left", {"Edit", "Undo"}}, Step{"Left", {"File", "Open"}}, Step{"Left", {"Go", "Reports"}},
                          Step{"Right", {"File", "Open"}}, Step{"Left", {"Go", "Reports"}}, Step{"Escape", {"Go"}},
                          Step{"Down", {"Go", "Reports"}}}) {
        probe.keys({QStringLiteral("key"), QString::fromLatin1(s.key)});
        ASSERT_GE(probe.waitFor(QStringLiteral("focus ") + s.heard.last(), from), 0) << s.key;
        const int settled = probe.settle();
        ASSERT_GE(settled, 0) << s.key;
        QStringList expected;
        for (const QString& name : s.heard) expected << QStringLiteral("focus ") + name;
        const QStringList said = probe.said(from).filter(QStringLiteral("focus "));
        EXPECT_EQ(said.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString()) << s.key;
        EXPECT_EQ(probe.said(from).filter(QStringLiteral("activation ")).join(QStringLiteral(", ")).toStdString(), "") << s.key;
        from = settled;
    }
}
