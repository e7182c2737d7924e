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

// F10, then Right and Left from menu to menu: the last thing a screen reader hears is the item the
// new menu stands on, not the window's focused control that Qt hands the focus to on the way.
TEST(MenuFocus, GoingFromMenuToMenuIsHeardOnTheNewMenusItem) {
    test::VirtualDisplay display({640, 400});
    if (const std::string why = KeyProbe::missing(display); !why.empty()) GTEST_SKIP() << why;
    KeyProbe probe(display, {QStringLiteral("menus")});
    ASSERT_GE(probe.waitFor(QStringLiteral("ready")), 0);
    int from = probe.waitFor(QStringLiteral("focus Export"));
    ASSERT_GE(from, 0);
    struct Step {
        const char* key;
        const char* item;
    };
    for (const Step& s : {Step{"F10", "Open"}, Step{"Right", "Undo"}, Step{"Left", "Open"}, Step{"Left", "Undo"}}) {
        probe.keys({QStringLiteral("key"), QString::fromLatin1(s.key)});
        const QString heard = QStringLiteral("focus ") + QString::fromLatin1(s.item);
        ASSERT_GE(probe.waitFor(heard, from), 0) << s.key;
        const int settled = probe.settle();
        ASSERT_GE(settled, 0) << s.key;
        const QStringList said = probe.said(from).filter(QStringLiteral("focus "));
        EXPECT_EQ(said.last().toStdString(), heard.toStdString()) << s.key << ":\n" << said.join(QLatin1Char('\n')).toStdString();
        from = settled;
    }
}
