/*
 * Checks how an organize plan becomes what the page shows: one row for each move and skipped item,
 * totals per category, and sorted groups. The plans are built by hand with move(), so paths such
 * as /d/A.png need not exist on disk. Rows come from entries(), which combines a plan with the set
 * of unticked source paths, while CategoryTotal and OrganizerOrder work directly on moves, rows or
 * skipped items.
 */
#include <gtest/gtest.h>

#include <limits>

#include "App/Organizer/CollatorOrder.h"
#include "App/Organizer/OrganizerEntry.h"

using namespace quillmere;

namespace {

// An empty destinationName keeps the file's own name. Passing "b 2.png" for b.png gives a
// destination ending in "/b 2.png", which is what counts as a rename in the totals. The fixed
// modification time of 1000 reappears in the expected row.
PlannedMove move(const std::string& name, FileCategory category, const std::string& folder, uint64_t bytes,
                 const std::string& destinationName = {}) {
    return {.source = "/d/" + name,
            .category = category,
            .relativeFolder = folder,
            .destination = "/d/" + folder + "/" + (destinationName.empty() ? name : destinationName),
            .bytes = bytes,
            .modified = 1000};
}

std::vector<std::string> names(const std::vector<OrganizerEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}

} // namespace

TEST(OrganizerEntry, RowsOfMovesThenSkippedItemsWithTheirDerivedKeys) {
    OrganizePlan plan{.root = "/d",
                      .grouping = OrganizeGrouping::kind,
                      .moves = {move("A.png", FileCategory::images, "Images", 10),
                                move("B.pdf", FileCategory::documents, "Documents", 20)},
                      .skipped = {{.name = "Stuff", .path = "/d/Stuff", .reason = SkipReason::folder},
                                  {.name = "x.qqq", .path = "/d/x.qqq", .reason = SkipReason::unknownType, .bytes = 3}}};
    // The second argument holds full source paths, not names. B.pdf is therefore the unticked
    // move, and the four rows are the two moves followed by the two skipped items.
    const auto rows = entries(plan, {"/d/B.pdf"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (OrganizerEntry{.id = "/d/A.png", .name = "A.png", .bytes = 10, .modified = 1000,
                                       .category = FileCategory::images, .folder = "Images", .note = std::nullopt}));
    // An unticked move goes nowhere, so it loses its folder and carries a note instead, though it
    // keeps its place among the rows.
    EXPECT_EQ(rows[1].folder, std::nullopt);
    EXPECT_EQ(rows[1].note, "Unchecked");
    EXPECT_EQ(rows[1].kind(), "Documents"); // unticked, still its category
    // In ASCII "~" comes after the letters, so in a plain comparison rows that stay put sort
    // behind those with a destination folder.
    EXPECT_EQ(rows[1].sortDestination(), "~Unchecked");
    EXPECT_EQ(rows[0].sortDestination(), "Images");
    EXPECT_EQ(rows[2].kind(), "Folder");
    // A skipped folder has no size or date here. The sort keys stand in with 0 and the lowest
    // Date, so such a row still compares with the others and comes first in ascending order.
    EXPECT_EQ(rows[2].sortBytes(), 0u);
    EXPECT_EQ(rows[2].sortDate(), std::numeric_limits<Date>::lowest());
    EXPECT_EQ(rows[2].sortDestination(), "~Folder");
    EXPECT_EQ(rows[3].kind(), "Other");
    EXPECT_TRUE(entries(OrganizePlan{}, {}).empty());
}

// Items left in place keep what they are: the Kind column tells a recent video from a link or a
// file nobody recognises, whatever kept it there.
TEST(OrganizerEntry, ASkippedItemsKindIsWhatItIs) {
    struct Case {
        std::string name;
        SkipReason reason;
        std::string kind;
    };
    // For a folder, a symlink or an unknown type the reason alone decides the kind, so photo.jpg
    // as a link is "Link" and Tool.app is "Folder". For the other reasons the name decides:
    // movie.mkv.part is judged by the .mkv under its .part ending, while "Unconfirmed
    // 4411.crdownload" has no such inner extension and ends up as "Other".
    const std::vector<Case> cases{
        {"clip-1.mp4", SkipReason::recentlyModified, "Videos"},
        {"Screenshot 2024-05-01.png", SkipReason::recentlyModified, "Screenshots"},
        {"CV-final-final.docx", SkipReason::nameTaken, "Documents"},
        {"movie.mkv.part", SkipReason::inProgress, "Videos"},
        {"Unconfirmed 4411.crdownload", SkipReason::inProgress, "Other"},
        {"photo.jpg", SkipReason::symlink, "Link"},
        {"Projects", SkipReason::folder, "Folder"},
        {"Tool.app", SkipReason::folder, "Folder"},
        {"notes.qqq", SkipReason::unknownType, "Other"},
        {"fifo.jpg", SkipReason::unknownType, "Other"}, // a pipe named like a picture is none
    };
    OrganizePlan plan{.root = "/d"};
    // Items are added in the order of the cases, which is what lets rows[i] be checked against
    // cases[i] below.
    for (const auto& c : cases) plan.skipped.push_back({.name = c.name, .path = "/d/" + c.name, .reason = c.reason});
    const auto rows = entries(plan, {});
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rows[i].kind(), cases[i].kind) << cases[i].name;
        EXPECT_FALSE(rows[i].category) << cases[i].name << ": only a planned move has a category (and a tick box)";
    }
}

TEST(OrganizerEntry, CategoryTotalsInCategoryOrderWithFoldersAndRenames) {
    EXPECT_TRUE(CategoryTotal::make({}).empty());
    const auto totals = CategoryTotal::make({
        move("big.pdf", FileCategory::documents, "Documents", 1'000'000),
        move("a.png", FileCategory::images, "Images/2024-05", 1),
        move("b.png", FileCategory::images, "Images/2024-05", 2, "b 2.png"),
        move("c.png", FileCategory::images, "Images/2024-05", 3),
        move("d.png", FileCategory::images, "Images/2024-06", 4),
    });
    ASSERT_EQ(totals.size(), 2u);
    // Four images add up to 1 + 2 + 3 + 4 = 10 bytes. Three of them share Images/2024-05, which is
    // listed once, and only b.png changes its name.
    EXPECT_EQ(totals[0], (CategoryTotal{.category = FileCategory::images,
                                        .folders = {"Images/2024-05", "Images/2024-06"},
                                        .count = 4, .bytes = 10, .renamed = 1}));
    EXPECT_EQ(totals[1].category, FileCategory::documents); // the larger one still comes after
}

TEST(OrganizerEntry, OrdersByNameFolderAndReasonCount) {
    // Both comparison functions have to give the same results for these names, so each expectation
    // in the loop runs once with either.
    for (const auto& order : {TextOrder::Compare(TextOrder::standard), CollatorOrder::make()}) {
        // The two Documents moves are not adjacent in the input, so grouping has to gather them by
        // folder and not merely split runs of neighbours.
        const auto groups = OrganizerOrder::byFolder({move("scan 10.pdf", FileCategory::documents, "Documents", 1),
                                                      move("b.png", FileCategory::images, "Images", 1),
                                                      move("Scan 2.pdf", FileCategory::documents, "Documents", 1)},
                                                     order);
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].path, "Documents");
        EXPECT_EQ(groups[0].moves[0].name(), "Scan 2.pdf");
        EXPECT_EQ(groups[0].moves[1].name(), "scan 10.pdf");

        // Numbers inside names compare by value: 2 comes before 10. Plain byte order would give
        // File2, file10, file2.
        std::vector<OrganizerEntry> rows{{.id = "1", .name = "file10"}, {.id = "2", .name = "File2"},
                                         {.id = "3", .name = "file2"}};
        const auto byName = OrganizerOrder::byName(rows, order);
        EXPECT_EQ(names(byName), (std::vector<std::string>{"File2", "file2", "file10"})); // equal names keep their order
    }
    std::vector<SkippedItem> skipped;
    // The single inProgress item comes first in the input, so the expected result shows sorting by
    // falling count and not by first appearance.
    for (auto reason : {SkipReason::inProgress, SkipReason::folder, SkipReason::folder, SkipReason::folder})
        skipped.push_back({.name = "x", .path = "/x", .reason = reason});
    EXPECT_EQ(OrganizerOrder::reasonsByCount(skipped),
              (std::vector<std::pair<SkipReason, int>>{{SkipReason::folder, 3}, {SkipReason::inProgress, 1}}));
}
