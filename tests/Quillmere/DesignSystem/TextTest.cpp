#include <gtest/gtest.h>

#include <QLabel>

#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/Text.h"

using namespace quillmere;

// What the user sees of a text from outside: direction controls become U+FFFD; everything else,
// right-to-left letters and our own line breaks included, stays. What is never shown keeps its
// bytes, so a file so named is still found.
TEST(DisplayText, DirectionControlsAreNeutralisedOnlyWhereShown) {
    struct Case {
        const char* in;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{
             {"\u202Egnp.exe", "\uFFFDgnp.exe"},
             {"Quit \u201C\u202Dleft\u202C\u201D?", "Quit \u201C\uFFFDleft\uFFFD\u201D?"},
             {"a\u2066b\u2067c\u2068d\u2069", "a\uFFFDb\uFFFDc\uFFFDd\uFFFD"},
             {"\u200Fx\u200E\u061C\u202A\u202B", "\uFFFDx\uFFFD\uFFFD\uFFFD\uFFFD"},
             {"\u05E9\u05DC\u05D5\u05DD Speakers", "\u05E9\u05DC\u05D5\u05DD Speakers"},
             {"two\nlines \u2013 \u2026 \u2060", "two\nlines \u2013 \u2026 \u2060"},
             {"", ""},
         }) {
        EXPECT_EQ(qs(c.in), QString::fromUtf8(c.shown)) << c.in;
        EXPECT_EQ(qdata(c.in), QString::fromUtf8(c.in)) << c.in;
    }
}

TEST(DisplayText, DialogsAndTooltipsShowNamesAsTyped) {
    ConfirmDialog dialog({.style = ConfirmStyle::warning,
                          .message = "Quit \u201C\u202Egnp.exe\u201D?",
                          .informative = "\u202Egnp.exe is owned by you.",
                          .buttons = {{.title = "Quit", .destructive = true}, {.title = "Cancel", .cancel = true}}});
    const auto* message = dialog.findChild<QLabel*>(QStringLiteral("message"));
    const auto* informative = dialog.findChild<QLabel*>(QStringLiteral("informative"));
    ASSERT_TRUE(message && informative);
    EXPECT_EQ(message->text(), QString::fromUtf8("Quit \u201C\uFFFDgnp.exe\u201D?"));
    EXPECT_EQ(informative->text(), QString::fromUtf8("\uFFFDgnp.exe is owned by you."));

    QLabel row;
    setPlainToolTip(&row, qs("\u202Egnp.exe <b>"));
    EXPECT_FALSE(row.toolTip().contains(QChar(0x202E)));
    EXPECT_TRUE(row.toolTip().contains(QString::fromUtf8("\uFFFDgnp.exe &lt;b&gt;")));
}
