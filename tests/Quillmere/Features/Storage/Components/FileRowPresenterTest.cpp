/*
 * Checks how a file row turns into what the list draws and reacts to: bar, chip, text lines, tick
 * box, buttons, menu, boxes and hit areas. Most tests build a row with item(), set its flags and
 * compare the presenter's results with a table of cases. The flags drive several functions at
 * once, so the tests check that these agree, for example that a tick box has a place in the layout
 * exactly when present() gives it a symbol. Geometry runs in two steps: layout() makes the boxes
 * and hit() reads them, so a hit is tested against the layout of the same row.
 */
#include <gtest/gtest.h>

#include "Features/Storage/Components/FileRowPresenter.h"

using namespace quillmere;
namespace P = FileRowPresenter;

namespace {

// A fixed clock, in seconds, handed to present() so that relative dates come out the same on every
// run.
const Date kNow = 1'750'000'000;

// Date, date label, subtitle, selection and the action flags keep their defaults, so a test sets
// just the ones it is about. The name matters too: the tick labels and the accessible text below
// contain it.
FileRowItem item(uint64_t bytes = 500, std::optional<StorageKind> kind = StorageKind::archives) {
    return {.row = {.path = "/home/robin/Downloads/photos.zip", .name = "photos.zip", .bytes = bytes, .kind = kind}};
}

} // namespace

// The bar is bytes over maxBytes held within 0 to 1: 500 of 1000 gives 0.5, 5000 of 1000 stops at
// 1, and a maxBytes of 0 gives 0 instead of a division by zero. Hiding the chip leaves the bar's
// colour alone, as the colour follows the kind even when showKind is false.
TEST(FileRowPresenter, BarScaleChipAndLines) {
    struct Case { const char* name; uint64_t bytes, maxBytes; std::optional<StorageKind> kind; bool showKind;
                  double fraction; std::optional<StorageKind> chip; Swatch bar; };
    const std::vector<Case> cases{
        {"half", 500, 1000, StorageKind::archives, true, 0.5, StorageKind::archives, swatch(StorageKind::archives)},
        {"no scale: an empty bar", 500, 0, StorageKind::archives, true, 0, StorageKind::archives, swatch(StorageKind::archives)},
        {"above the scale: full", 5000, 1000, StorageKind::video, true, 1, StorageKind::video, swatch(StorageKind::video)},
        {"chips off", 500, 1000, StorageKind::video, false, 0.5, std::nullopt, swatch(StorageKind::video)},
        {"other: no chip", 500, 1000, StorageKind::other, true, 0.5, std::nullopt, swatch(StorageKind::other)},
        {"no kind: no chip, other's colour", 500, 1000, std::nullopt, true, 0.5, std::nullopt, swatch(StorageKind::other)},
    };
    for (const auto& c : cases) {
        const auto t = P::present(item(c.bytes, c.kind), c.maxBytes, c.showKind, kNow);
        EXPECT_DOUBLE_EQ(t.fraction, c.fraction) << c.name;
        EXPECT_EQ(t.chip, c.chip) << c.name;
        EXPECT_EQ(t.barColor, c.bar) << c.name;
    }

    // With neither date nor subtitle both lines must be absent, not empty, so the caller can tell
    // that there is nothing to draw.
    FileRowItem plain = item(1'234'567);
    auto t = P::present(plain, 0, true, kNow);
    EXPECT_EQ(t.size, "1.2 MB");
    EXPECT_FALSE(t.subtitle);
    EXPECT_FALSE(t.dateLine); // never the dash of an absent date

    // Three days of 86400 seconds before kNow. The date line is the label followed by the relative
    // age.
    plain.row.date = kNow - 3 * 86400;
    plain.row.dateLabel = "Modified";
    plain.row.subtitle = "~/Downloads";
    t = P::present(plain, 0, true, kNow);
    EXPECT_EQ(t.dateLine, "Modified 3 days ago");
    EXPECT_EQ(t.subtitle, "~/Downloads");
    // The accessible text joins name, size and date line with commas; the subtitle is left out
    // although it is set here.
    EXPECT_EQ(P::accessibleText(t), "photos.zip, 1.2 MB, Modified 3 days ago");
}

// Besides the chip's own width, 8 is kept free, so a column of 140 with a chip of 60 leaves 140 -
// 60 - 8 = 72. The name needs the smaller of its full width and 72: a name of 100 fits at 72 but
// not at 71, while a name of 30 needs just 30, reached at a column of 98. An empty name in a
// column of 0 still fails, because the room left is negative.
TEST(FileRowPresenter, TheChipGivesWayToANameCutToNothing) {
    struct Case { double name, chip, column; bool fits; };
    for (const auto& c : std::vector<Case>{{100, 60, 300, true},
                                           {100, 60, 140, true},   // 72 left for the name
                                           {100, 60, 139, false},  // 71 left: the chip goes
                                           {30, 60, 98, true},     // a short name needs only its own width
                                           {30, 60, 97, false},
                                           {0, 60, 0, false}})
        EXPECT_EQ(P::chipFits(c.name, c.chip, c.column), c.fits) << c.name << " " << c.column;
}

// A tick box needs both a known selection and toggles. The tint at rest depends on the selection
// alone, which is why the second case is tinted without having a box.
TEST(FileRowPresenter, TickBoxAndTintFollowSelectionAndToggle) {
    struct Case { std::optional<bool> selected; bool toggles; std::optional<std::string> symbol; std::string label;
                  bool tintedAtRest; };
    for (const auto& c : std::vector<Case>{{std::nullopt, true, std::nullopt, "", false},
                                           {true, false, std::nullopt, "", true}, // no toggle: no box, still tinted
                                           {false, true, "circle", "Select photos.zip", false},
                                           {true, true, "checkmark.circle.fill", "Deselect photos.zip", true}}) {
        FileRowItem row = item();
        row.selected = c.selected;
        row.toggles = c.toggles;
        const auto t = P::present(row, 0, true, kNow);
        EXPECT_EQ(t.tickSymbol, c.symbol);
        EXPECT_EQ(t.tickLabel, c.label);
        EXPECT_EQ(P::tinted(row, false), c.tintedAtRest);
        // With the second argument true the row is tinted whatever its selection.
        EXPECT_TRUE(P::tinted(row, true));
        // Layout must reserve a tick box in the same cases in which present() names a symbol, or a
        // symbol would have no place to go.
        EXPECT_EQ(P::layout(row, 600, 50, 60).tick.has_value(), c.symbol.has_value());
    }
}

// Buttons and menu order the same actions differently: remove stands before open among the buttons
// but last in the menu. M::open is in every menu, whereas the open button and M::openFolder appear
// only when the row opens. A double click does what the open button does if there is one, and
// otherwise reveals.
TEST(FileRowPresenter, ButtonsMenusAndDoubleClickPerHostAction) {
    using M = P::MenuAction;
    struct Case { bool opens, removes; std::vector<P::Part> buttons; std::vector<M> menu; P::Part doubleClick; };
    const std::vector<Case> cases{
        {false, false, {P::Part::reveal}, {M::reveal, M::open, M::copyPath}, P::Part::reveal},
        {true, false, {P::Part::reveal, P::Part::open}, {M::reveal, M::open, M::copyPath, M::openFolder}, P::Part::open},
        {false, true, {P::Part::reveal, P::Part::remove}, {M::reveal, M::open, M::copyPath, M::remove}, P::Part::reveal},
        {true, true, {P::Part::reveal, P::Part::remove, P::Part::open},
         {M::reveal, M::open, M::copyPath, M::openFolder, M::remove}, P::Part::open},
    };
    for (const auto& c : cases) {
        FileRowItem row = item();
        row.opens = c.opens;
        row.removes = c.removes;
        EXPECT_EQ(P::buttons(row), c.buttons);
        std::vector<M> actions;
        for (const auto& e : P::menu(row)) actions.push_back(e.action);
        EXPECT_EQ(actions, c.menu) << c.opens << c.removes;
        EXPECT_EQ(P::doubleClick(row), c.doubleClick);
    }
    // With both flags on the menu has all five entries, which the fixed indices below rely on.
    FileRowItem all = item();
    all.opens = all.removes = true;
    const auto menu = P::menu(all);
    EXPECT_EQ(menu[0].title, "Show in Files");
    EXPECT_EQ(menu[1].title, "Open");
    EXPECT_EQ(menu[2].title, "Copy Path");
    EXPECT_EQ(menu[3], (P::MenuEntry{M::openFolder, "Open Folder", true, false}));
    // The last flag is what sets remove apart from the folder entry, where it is false.
    EXPECT_EQ(menu[4], (P::MenuEntry{M::remove, "Remove\u2026", true, true}));
    EXPECT_EQ(P::tooltip(P::Part::reveal), "Show in Files");
    EXPECT_EQ(P::tooltip(P::Part::remove), "Remove\u2026");
    EXPECT_EQ(P::tooltip(P::Part::open), "Open folder");
}

// Boxes are centred in the height of 50: the tick at (50 - 16) / 2 = 17, the icon at 12, the
// buttons at 14. The left side grows from x = 0 and the right side back from the width, and the
// name column takes what is left between them. At a width of 120 its right end would fall at -34,
// left of its start at 68, so the width is held at 0.
TEST(FileRowPresenter, LayoutAndHitTesting) {
    FileRowItem row = item();
    row.selected = false;
    row.toggles = row.opens = row.removes = true;
    const auto g = P::layout(row, 600, 50, 60);
    // Left: padding 6, tick 16, 10, icon 26, 10, then the name column.
    ASSERT_TRUE(g.tick);
    EXPECT_EQ(*g.tick, (P::Box{6, 17, 16, 16}));
    EXPECT_EQ(g.icon, (P::Box{32, 12, 26, 26}));
    EXPECT_DOUBLE_EQ(g.text.x, 68);
    // Right: padding 6, three 22 px buttons 2 apart (70), 10, the size column, at least 8 of gap.
    ASSERT_EQ(g.buttons.size(), 3u);
    // The first button starts at 600 - 6 - 70 = 524, the next ones at 548 and 572.
    EXPECT_EQ(g.buttons[0], (std::pair{P::Part::reveal, P::Box{524, 14, 22, 22}}));
    EXPECT_EQ(g.buttons[2].second.x + 22, 594);
    // Ends 10 before the buttons: 524 - 10 - 60 = 454. Its box spans the full height, unlike the
    // buttons' boxes.
    EXPECT_EQ(g.size, (P::Box{454, 0, 60, 50}));
    EXPECT_DOUBLE_EQ(g.text.x + g.text.width, 446);

    struct Case { double x, y; P::Part part; };
    // Hit areas are larger than the drawn boxes: a button answers over the row's full height, as
    // at y = 1 and y = 49, though its box covers 14 to 36. Sideways a button keeps to its width,
    // so 547, between 546 and 548, hits nothing. The bottom edge is exclusive: y = 50 is already
    // outside.
    for (const auto& c : std::vector<Case>{{14, 25, P::Part::tick},
                                           {3, 2, P::Part::tick},   // a little off the symbol still lands
                                           {45, 25, P::Part::none}, // the icon
                                           {200, 25, P::Part::none},
                                           {480, 25, P::Part::none}, // the size
                                           {530, 25, P::Part::reveal},
                                           {530, 1, P::Part::reveal},
                                           {547, 25, P::Part::none}, // between two buttons
                                           {560, 25, P::Part::remove},
                                           {590, 49, P::Part::open},
                                           {597, 25, P::Part::none},
                                           {530, 50, P::Part::none}}) // below the row
        EXPECT_EQ(P::hit(g, c.x, c.y), c.part) << c.x << "," << c.y;

    // A row too narrow for its parts gives its name no room rather than a negative width.
    EXPECT_DOUBLE_EQ(P::layout(row, 120, 50, 60).text.width, 0);
    // A row that cannot be ticked or removed in a list that can has neither box nor remove button,
    // but its icon, size and remaining buttons stand where the other rows' do.
    row.selected.reset();
    // toggles stays true, so the tick's space is kept even though this row has no selection to
    // show.
    row.removes = false;
    const auto kept = P::layout(row, 600, 50, 60);
    EXPECT_FALSE(kept.tick);
    EXPECT_EQ(kept.icon, g.icon);
    EXPECT_EQ(kept.size, g.size);
    EXPECT_EQ(kept.text, g.text);
    // Reveal stays at 524 and open at 572; the slot at 548 is left empty instead of being closed
    // up.
    EXPECT_EQ(kept.buttons, (std::vector<std::pair<P::Part, P::Box>>{g.buttons[0], g.buttons[2]}));
    EXPECT_EQ(P::hit(kept, 14, 25), P::Part::none);
    EXPECT_EQ(P::hit(kept, 560, 25), P::Part::none); // where the remove button stands on the others'
    row.removes = true;
    // In a list that does not tick, the icon starts at the padding.
    row.toggles = false;
    EXPECT_DOUBLE_EQ(P::layout(row, 600, 50, 60).icon.x, 6);
}
