/*
 * Checks the top-left corner that PopoverPlacement::place computes from an icon rectangle, the
 * cursor, the popover size and the screen, with plain rectangles and no window.
 */
#include <gtest/gtest.h>

#include "MenuBar/PopoverPlacement.h"

using namespace quillmere;

TEST(PopoverPlacement, UnderTheIconOverItOrAtTheCursorAlwaysOnScreen) {
    const QRect screen(0, 0, 1240, 800);
    const QSize size(380, 560);
    struct Case {
        const char* name;
        QRect anchor;
        QPoint cursor;
        QPoint expected;
    };
    // An icon from x 600 to 639 has its QRect centre at 619, rounded down, and 619 - 190 = 429.
    // The gap is 4 pixels: 26 + 4 = 30 below, 774 - 560 - 4 = 210 above. At the right edge x is
    // held at 1240 - 380 = 860.
    const std::vector<Case> cases{
        {"centred under an icon mid-screen", QRect(600, 0, 40, 26), {0, 0}, {429, 30}},
        {"held in at the right edge", QRect(1150, 0, 90, 26), {0, 0}, {860, 30}},
        {"held in at the left edge", QRect(0, 0, 22, 26), {0, 0}, {0, 30}},
        {"over a tray at the bottom", QRect(600, 774, 40, 26), {0, 0}, {429, 210}},
        {"no geometry: at the cursor", QRect(), {100, 10}, {0, 15}},
        {"geometry off this screen: at the cursor", QRect(3000, 0, 22, 22), {700, 5}, {510, 10}},
    };
    for (const auto& c : cases) EXPECT_EQ(PopoverPlacement::place(c.anchor, c.cursor, size, screen), c.expected) << c.name;

    // A second screen to the right, with its own origin.
    EXPECT_EQ(PopoverPlacement::place(QRect(2400, 0, 30, 24), {}, size, QRect(1240, 0, 1200, 900)), QPoint(2060, 28));
    // A screen smaller than the popover keeps its top-left corner visible.
    EXPECT_EQ(PopoverPlacement::place(QRect(100, 0, 20, 20), {}, size, QRect(0, 0, 300, 400)), QPoint(0, 0));
}
