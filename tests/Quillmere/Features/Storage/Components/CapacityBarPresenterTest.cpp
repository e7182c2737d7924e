/*
 * Checks the arithmetic and wording behind the storage capacity bar and its legend. Both take the
 * same list of segments, leave out those of zero bytes, and return plain values, so no widget is
 * needed. The bar side covers positions, hatching and spoken text; the legend side covers shares
 * of a total and the split into columns and rows.
 */
#include <gtest/gtest.h>

#include "Features/Storage/Components/CapacityBarPresenter.h"
#include "Features/Storage/Components/LegendPresenter.h"

using namespace quillmere;

namespace {

// The id doubles as the label, so the names expected in the texts below are the ids given here.
CapacitySegment segment(std::string id, uint64_t bytes, std::optional<std::string> detail = std::nullopt) {
    return {.id = id, .label = id, .bytes = bytes, .color = Swatch::of(Hue::blue), .detail = std::move(detail)};
}

} // namespace

// Gaps of 1.5 come off the width before it is shared. For 999 and 1 in 301.5, 300 is left: the
// first gets 299.7, and the second's 0.3 is raised to 2, starting at 299.7 + 1.5 = 301.2.
TEST(CapacityBarPresenter, LayoutKeepsOrderGapsAndSlivers) {
    using P = CapacityBarPresenter::Placed;
    // A placement's index refers to the list passed in, zero segments included, so in the third
    // case the second bar has index 2.
    struct Case { const char* name; std::vector<CapacitySegment> segments; double width; std::vector<P> expected; };
    const std::vector<Case> cases{
        {"a tiny share becomes a 2 px sliver and the row runs past the width",
         {segment("a", 999), segment("b", 1)}, 301.5, {{0, 0, 299.7}, {1, 301.2, 2}}},
        {"one segment fills the width", {segment("a", 5)}, 100, {{0, 0, 100}}},
        {"a zero segment takes no room and no gap",
         {segment("a", 1), segment("zero", 0), segment("b", 1)}, 101.5, {{0, 0, 50}, {2, 51.5, 50}}},
        {"an empty list", {}, 100, {}},
        {"only zeros", {segment("a", 0), segment("b", 0)}, 100, {}},
    };
    for (const auto& c : cases) {
        const auto placed = CapacityBarPresenter::layout(c.segments, c.width);
        // The loop below indexes both lists by the same position, so it must not run when their
        // lengths differ.
        ASSERT_EQ(placed.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].index, c.expected[i].index) << c.name;
            EXPECT_NEAR(placed[i].x, c.expected[i].x, 1e-9) << c.name;
            EXPECT_NEAR(placed[i].width, c.expected[i].width, 1e-9) << c.name;
        }
    }
    // The 999/1 row ends at 303.2.
    const auto row = CapacityBarPresenter::layout({segment("a", 999), segment("b", 1)}, 301.5);
    EXPECT_NEAR(row.back().x + row.back().width, 303.2, 1e-9);
}

// In uint64_t, twice the largest value wraps round. Of 101.5, a gap of 1.5 leaves 100 to share, so
// no segment may be wider than that or thinner than the 2 px sliver.
TEST(CapacityBarPresenter, SumsThatWouldOverflowStillShareTheWidth) {
    const uint64_t huge = std::numeric_limits<uint64_t>::max();
    const auto placed = CapacityBarPresenter::layout({segment("a", huge), segment("b", huge)}, 101.5);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_LE(placed[0].width, 100.0);
    EXPECT_GE(placed[1].width, 2.0);
}

TEST(CapacityBarPresenter, HatchCoversTheLeftEndEvenOfANarrowSegment) {
    // A segment narrower than its height: one stripe, starting a full height to its left.
    const auto narrow = CapacityBarPresenter::hatch(2, 22);
    // The next start would be 2, which is the width itself, so the stripes stop before it.
    ASSERT_EQ(narrow.size(), 4u); // starts at -22, -16, -10, -4
    EXPECT_EQ(narrow[0], (CapacityBarPresenter::Stripe{-22, 22, 0, 0}));
    // Parallel 45° lines 6 apart until the last start lies past the right edge.
    const auto wide = CapacityBarPresenter::hatch(30, 10);
    ASSERT_EQ(wide.size(), 7u); // starts at -10, -4, 2, 8, 14, 20, 26
    for (size_t i = 0; i < wide.size(); ++i) {
        EXPECT_DOUBLE_EQ(wide[i].x1, -10 + 6.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(wide[i].x2 - wide[i].x1, 10);
        // Each stripe goes as far up as it goes right, from the bottom edge to the top, which
        // makes it 45°.
        EXPECT_DOUBLE_EQ(wide[i].y1 - wide[i].y2, 10);
    }
}

TEST(CapacityBarPresenter, TooltipAndSpokenValueNameShownSegments) {
    const std::vector<CapacitySegment> segments{segment("Documents", 2'100'000), segment("Purgeable", 0),
                                                segment("Available", 999'500)};
    EXPECT_EQ(CapacityBarPresenter::tooltip(segments[0]), "Documents: 2.1 MB");
    // 999,500 bytes is 999.5 KB, which rounds up to 1,000 KB and so reads as 1 MB. The zero
    // segment is not spoken.
    EXPECT_EQ(CapacityBarPresenter::spokenValue(segments), "Documents 2.1 MB, Available 1 MB");
    EXPECT_EQ(CapacityBarPresenter::spokenValue({}), "");
    EXPECT_EQ(CapacityBarPresenter::spokenValue({segment("a", 0)}), "");
}

TEST(LegendPresenter, SharesOnlyOfAPositiveTotal) {
    const std::vector<CapacitySegment> items{segment("Documents", 200, "Your documents"), segment("Zero", 0),
                                             segment("Images", 1500)};
    struct Case { std::optional<uint64_t> total; std::vector<std::string> sizes; };
    // A missing total and a total of 0 both give sizes without a share, which avoids a division by
    // zero. Shares aren't capped: 1500 of 1000 reads 150%.
    for (const auto& c : std::vector<Case>{{std::nullopt, {"200 bytes", "2 KB"}},
                                           {0, {"200 bytes", "2 KB"}},
                                           {1000, {"200 bytes \u00B7 20%", "2 KB \u00B7 150%"}}}) {
        const auto entries = LegendPresenter::entries(items, c.total);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].size, c.sizes[0]);
        EXPECT_EQ(entries[1].size, c.sizes[1]);
    }
    const auto entries = LegendPresenter::entries(items, 1000);
    EXPECT_EQ(entries[0].label, "Documents");
    EXPECT_EQ(entries[0].tooltip, "Your documents");
    EXPECT_EQ(entries[1].tooltip, "");
    EXPECT_TRUE(LegendPresenter::entries({segment("a", 0)}, 10).empty());
}

TEST(LegendPresenter, ColumnsOfAtLeast190) {
    struct Case { double width; int columns; };
    // Columns are at least 190 wide with 14 between them, so two need 2 × 190 + 14 = 394 and three
    // need 598. A width too small for one still gives one.
    for (const auto& c : std::vector<Case>{{0, 1}, {100, 1}, {190, 1}, {393, 1}, {394, 2}, {597, 2}, {598, 3}, {1000, 4}})
        EXPECT_EQ(LegendPresenter::columns(c.width), c.columns) << c.width;
    EXPECT_EQ(LegendPresenter::rows(0, 3), 0);
    // A last row that is only partly filled counts: seven items in three columns take three rows.
    EXPECT_EQ(LegendPresenter::rows(7, 3), 3);
    EXPECT_EQ(LegendPresenter::rows(6, 3), 2);
    // Zero columns act as one, so two items take two rows and nothing is divided by zero.
    EXPECT_EQ(LegendPresenter::rows(2, 0), 2);
}
