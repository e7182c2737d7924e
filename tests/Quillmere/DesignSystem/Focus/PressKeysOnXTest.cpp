// Keys as an X server sends them: a held key's repeats, a press and release that come at once,
// typing faster than a completion popup settles; and as an accessibility bridge hands them on
// while a screen reader listens, late and without their time stamps. xdotool presses them at a
// small program of the design system's controls (tests/programs/KeyProbe.cpp), which says what it
// read and what it did.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/KeyProbe.h"
#include "support/TempDir.h"

using namespace quillmere;
using test::KeyProbe;

namespace {

// Probes as the X server's events reach the program, and as a bridge hands them on.
const std::vector<QStringList> kDeliveries{{}, {QStringLiteral("--bridge")}};

} // namespace

// Return, keypad Enter or Space held on "Empty Trash…" opens its question once; the key's repeats
// reach the question (the X server counted them there) and never answer it, nor does the key
// coming up, also where the bridge hands them on after the key came up. The next press does.
TEST(PressKeysOnX, AHeldKeyNeverAnswersTheQuestionItOpened) {
    test::VirtualDisplay display({640, 400});
    if (const std::string why = KeyProbe::missing(display); !why.empty()) GTEST_SKIP() << why;
    for (const QStringList& delivery : kDeliveries)
        for (const char* key : {"Return", "KP_Enter", "space"}) {
            const std::string name = key + delivery.join(QLatin1Char(' ')).prepend(QLatin1Char(' ')).toStdString();
            KeyProbe probe(display, delivery + QStringList{QStringLiteral("question")});
            ASSERT_GE(probe.waitFor(QStringLiteral("ready")), 0) << name;
            probe.keys({QStringLiteral("keydown"), QString::fromLatin1(key)});
            // Space presses as it comes up; Return and Enter as they go down.
            const bool onRelease = std::string_view(key) == "space";
            int asked = onRelease ? 0 : probe.waitFor(QStringLiteral("asked"));
            ASSERT_GE(asked, 0) << name;
            ASSERT_GE(probe.waitForPresses(12, asked), 0) << name << ": the key did not repeat";
            probe.keys({QStringLiteral("keyup"), QString::fromLatin1(key)});
            if (onRelease) asked = probe.waitFor(QStringLiteral("asked"));
            ASSERT_GE(asked, 0) << name;
            const int settled = probe.settle();
            ASSERT_GE(settled, 0) << name;
            EXPECT_EQ(probe.said(0), QStringList({QStringLiteral("ready"), QStringLiteral("asked")})) << name;
            probe.keys({QStringLiteral("key"), QString::fromLatin1(key)});
            EXPECT_GE(probe.waitFor(QStringLiteral("answered 0"), settled), 0) << name << ": a new press answers";
        }
}

// An on-screen keyboard or a switch tool presses and releases at once, and the release lands in
// the window that the press has just blocked: the next press still answers, every time.
TEST(PressKeysOnX, APressAndReleaseAtOnceLeaveTheNextPressFree) {
    test::VirtualDisplay display({640, 400});
    if (const std::string why = KeyProbe::missing(display); !why.empty()) GTEST_SKIP() << why;
    for (const QStringList& delivery : kDeliveries) {
        const std::string name = delivery.join(QLatin1Char(' ')).toStdString();
        KeyProbe probe(display, delivery + QStringList{QStringLiteral("question")});
        ASSERT_GE(probe.waitFor(QStringLiteral("ready")), 0) << name;
        int from = 0;
        for (int round = 0; round < 6; ++round) {
            const bool escape = round % 2 == 1;
            probe.keys({QStringLiteral("key"), QStringLiteral("Return")});
            const int asked = probe.waitFor(QStringLiteral("asked"), from);
            ASSERT_GE(asked, 0) << name << " " << round;
            probe.keys({QStringLiteral("key"), escape ? QStringLiteral("Escape") : QStringLiteral("Return")});
            from = probe.waitFor(escape ? QStringLiteral("cancelled") : QStringLiteral("answered 0"), asked);
            ASSERT_GE(from, 0) << name << " " << round << (escape ? ": Escape" : ": Return") << " did nothing";
            ++from;
        }
    }
}

// A path typed at 40 ms a key into the folder chooser: each "/" opens the completion popup, a
// window of its own, and the next keys go there; none is lost.
TEST(PressKeysOnX, TypingFastIntoACompletionPopupLosesNoKey) {
    test::VirtualDisplay display({900, 700});
    if (const std::string why = KeyProbe::missing(display); !why.empty()) GTEST_SKIP() << why;
    test::TempDir dir;
    for (const char* folder : {"alpha/beta/gamma", "alpha/bravo", "alpine"})
        std::filesystem::create_directories(dir / folder);
    KeyProbe probe(display, {QStringLiteral("folder"), QString::fromStdString(dir.path())});
    ASSERT_GE(probe.waitFor(QStringLiteral("ready")), 0);
    probe.keys({QStringLiteral("key"), QStringLiteral("Return")});
    const int asked = probe.waitFor(QStringLiteral("asked"));
    ASSERT_GE(asked, 0);
    const QString path = QString::fromStdString(dir / "alpha/beta/gamma/");
    probe.keys({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    probe.keys({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), path});
    EXPECT_GE(probe.waitFor(QStringLiteral("text ") + path, asked), 0) << probe.said(asked).join(QLatin1Char('\n')).toStdString();
}

// Ctrl+[ held goes back once for each press the X server sends, its repeats included.
TEST(PressKeysOnX, AHeldShortcutActsOnEveryRepeat) {
    test::VirtualDisplay display({640, 400});
    if (const std::string why = KeyProbe::missing(display); !why.empty()) GTEST_SKIP() << why;
    KeyProbe probe(display, {QStringLiteral("back")});
    const int ready = probe.waitFor(QStringLiteral("ready"));
    ASSERT_GE(ready, 0);
    probe.keys({QStringLiteral("keydown"), QStringLiteral("ctrl+bracketleft")});
    ASSERT_GE(probe.waitForPresses(14, ready), 0) << "the key did not repeat";
    probe.keys({QStringLiteral("keyup"), QStringLiteral("ctrl+bracketleft")});
    ASSERT_GE(probe.settle(), 0);
    // The presses with Ctrl down (state bit 4) of the key that went down with it.
    int presses = 0, backs = 0;
    QString code;
    for (const QString& line : probe.lines()) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 3 && parts[0] == QLatin1String("press") && (parts[2].toInt() & 4)) {
            if (code.isEmpty()) code = parts[1];
            if (parts[1] == code) ++presses;
        }
        if (line == QLatin1String("back")) ++backs;
    }
    EXPECT_GE(presses, 10);
    EXPECT_EQ(backs, presses);
}
