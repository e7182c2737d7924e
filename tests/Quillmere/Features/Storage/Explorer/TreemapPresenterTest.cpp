#include <gtest/gtest.h>

#include "Features/Storage/Explorer/TreemapPresenter.h"

using namespace quillmere;
using namespace quillmere::TreemapPresenter;

namespace {

FolderEntry entry(const std::string& name, uint64_t bytes, bool directory = true) {
    return {.path = "/home/robin/" + name, .name = name, .bytes = bytes, .fileCount = 1234, .isDirectory = directory,
            .kind = StorageKind::documents};
}
std::string commas(int64_t n) { return n == 1234 ? "1,234" : std::to_string(n); }

} // namespace

TEST(TreemapPresenter, KeepsTheFirstFortyEightPositiveEntriesOverTheWholeRectangle) {
    std::vector<FolderEntry> entries{entry("zero", 0)};
    for (int i = 0; i < 60; ++i) entries.push_back(entry("e" + std::to_string(i), 1000));
    const auto t = tiles(entries, 960, 320, commas);
    ASSERT_EQ(t.size(), 48u);
    EXPECT_EQ(t.front().entry, 1u); // the empty entry takes no tile
    EXPECT_EQ(t.back().entry, 48u);
    double area = 0;
    for (const auto& tile : t) area += (tile.rect.width + 2 * kInset) * (tile.rect.height + 2 * kInset);
    EXPECT_NEAR(area, 960.0 * 320.0, 1.0);

    EXPECT_TRUE(tiles({entry("a", 0)}, 960, 320, commas).empty());
    EXPECT_TRUE(tiles({}, 960, 320, commas).empty());
    EXPECT_TRUE(tiles({entry("a", 5)}, 0, 320, commas).empty());
}

TEST(TreemapPresenter, LabelsAndNameLinesFollowTheInsetRectangle) {
    struct Case {
        double width, height; // of the shrunk tile
        bool labels;
        int lines;
    };
    for (const auto& c : std::vector<Case>{{64, 100, false, 2}, {65, 35, true, 1}, {65, 34, false, 1},
                                           {65, 60, true, 1},  {65, 61, true, 2}}) {
        const auto t = tiles({entry("a", 10)}, c.width + 2 * kInset, c.height + 2 * kInset, commas);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_DOUBLE_EQ(t[0].rect.width, c.width);
        EXPECT_EQ(t[0].labels, c.labels) << c.width << "×" << c.height;
        EXPECT_EQ(t[0].nameLines, c.lines) << c.width << "×" << c.height;
    }
    // A tile 2 wide once inset leaves its space empty.
    EXPECT_TRUE(tiles({entry("a", 10)}, 5, 100, commas).empty());
    EXPECT_EQ(tiles({entry("a", 10)}, 5.5, 100, commas).size(), 1u);
}

TEST(TreemapPresenter, WhatEachKindOfTileDoes) {
    FolderEntry app = entry("Tool.app", 300);
    app.isPackage = true;
    app.kind = StorageKind::applications;
    FolderEntry rest{.path = "/home/robin/(rest)", .name = "12 smaller items", .bytes = 100, .isRemainder = true};
    FolderEntry doc = entry("notes.txt", 200, false);
    const std::vector<FolderEntry> entries{entry("Projects", 400), app, doc, rest};
    const auto t = tiles(entries, 800, 400, commas);
    ASSERT_EQ(t.size(), 4u);

    EXPECT_EQ(t[0].click, Click::open);
    EXPECT_TRUE(t[0].chevron);
    EXPECT_EQ(t[0].color, swatch(StorageKind::documents));
    EXPECT_EQ(t[0].tooltip, "Projects — 400 bytes · 1,234 files");
    EXPECT_EQ(t[0].accessibleText, "Projects, 400 bytes");

    EXPECT_EQ(t[1].click, Click::reveal); // a package is shown, not opened
    EXPECT_FALSE(t[1].chevron);
    EXPECT_EQ(t[1].tooltip, "Tool.app — 300 bytes · 1,234 files");
    EXPECT_EQ(t[2].click, Click::reveal);
    EXPECT_EQ(t[2].tooltip, "notes.txt — 200 bytes");

    EXPECT_EQ(t[3].click, Click::none);
    EXPECT_FALSE(t[3].chevron);
    EXPECT_EQ(t[3].color, Swatch::grey(0.45));
    EXPECT_EQ(t[3].tooltip, "12 smaller items — 100 bytes");

    using M = std::vector<MenuEntry>;
    const MenuEntry reveal{MenuAction::reveal, "Show in Files", false, false};
    const MenuEntry remove{MenuAction::remove, "Remove…", true, true};
    EXPECT_EQ(menu(entries[0]), (M{{MenuAction::open, "Open Folder", false, false}, reveal, remove}));
    EXPECT_EQ(menu(app), (M{reveal, remove}));
    EXPECT_EQ(menu(doc), (M{reveal, remove}));
    EXPECT_TRUE(menu(rest).empty());
    // What the protection rules keep offers no removal.
    EXPECT_EQ(menu(entries[0], false), (M{{MenuAction::open, "Open Folder", false, false}, reveal}));

    EXPECT_EQ(tileAt(t, t[2].rect.x + 1, t[2].rect.y + 1), 2u);
    EXPECT_EQ(tileAt(t, t[0].rect.x - 1, t[0].rect.y - 1), std::nullopt); // the gap between tiles
}

TEST(TreemapPresenter, LeavingATileClearsOnlyItsOwnHover) {
    EXPECT_EQ(afterLeaving(std::string("/a"), "/a"), std::nullopt);
    // The pointer already entered the next tile before the first one heard it leave.
    EXPECT_EQ(afterLeaving(std::string("/b"), "/a"), "/b");
    EXPECT_EQ(afterLeaving(std::nullopt, "/a"), std::nullopt);
}

// The arrow keys go to the nearest tile past an edge, one beside it first, the most in line of
// those; nothing at the map's edge. A tall tile on the left, two stacked in the middle, one on the
// right, 3 apart:
//   A A | B B | D
//   A A | C C | D
//       | C C |
TEST(TreemapPresenter, ArrowsGoToTheTileBesideThatEdge) {
    const auto at = [](double x, double y, double w, double h) { return Tile{.rect = {.x = x, .y = y, .width = w, .height = h}}; };
    const std::vector<Tile> map{at(0, 0, 100, 150), at(103, 0, 100, 97), at(103, 100, 100, 100), at(206, 0, 50, 120)};
    enum { A, B, C, D };
    struct Case {
        size_t from;
        Direction direction;
        std::optional<size_t> to;
    };
    for (const auto& c : std::vector<Case>{{A, Direction::right, B}, // C is beside A too, but lower
                                           {B, Direction::down, C},
                                           {C, Direction::up, B},
                                           {B, Direction::right, D},
                                           {C, Direction::right, D},
                                           {D, Direction::left, B},
                                           {C, Direction::left, A},
                                           {A, Direction::left, std::nullopt},
                                           {A, Direction::up, std::nullopt},
                                           {D, Direction::right, std::nullopt},
                                           {C, Direction::down, std::nullopt}})
        EXPECT_EQ(neighbour(map, c.from, c.direction), c.to) << c.from << " " << static_cast<int>(c.direction);
    EXPECT_EQ(neighbour(map, 9, Direction::right), std::nullopt);
    EXPECT_EQ(neighbour({}, 0, Direction::right), std::nullopt);
}
