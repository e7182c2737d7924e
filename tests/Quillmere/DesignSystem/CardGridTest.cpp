/*
 * Checks a card grid at two levels: the pure arithmetic that picks a column count and splits cards
 * into rows, then the layout that turns those rows into widget geometry. The arithmetic tests run
 * tables of inputs against expected results. The layout tests add fixed-height cards to a host
 * widget that is not shown, ask for the height at a given width, then call setGeometry directly
 * and read back where the cards landed. Half cards share a row, while a full card takes one alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QWidget>

#include "DesignSystem/CardGrid.h"
#include "DesignSystem/CardGridMath.h"

using namespace quillmere;
using CardGridMath::Row;

TEST(CardGridMath, ColumnCount) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double width, minimum, spacing; size_t children; int expected; };
    // Two cards of 400 and their gap need 2 * 400 + 16 = 816, and three need 3 * 400 + 2 * 16 =
    // 1232, so both thresholds are tried at the exact width and one below it.
    for (const auto& c : std::vector<Case>{{815, 400, 16, 9, 1},
                                           {816, 400, 16, 9, 2},
                                           {1231, 400, 16, 9, 2},
                                           {1232, 400, 16, 9, 3},
                                           {0, 400, 16, 9, 1},
                                           {-500, 400, 16, 9, 1},
                                           {inf, 400, 16, 9, 1},
                                           {nan, 400, 16, 9, 1},
                                           // never more columns than children, never fewer than one
                                           {5000, 400, 16, 2, 2},
                                           {5000, 400, 16, 0, 1},
                                           // a zero, negative or infinite denominator does not divide
                                           {800, 0, 0, 9, 1},
                                           {800, -16, 16, 9, 1},
                                           {800, -400, 16, 9, 1},
                                           {800, inf, 16, 9, 1},
                                           // a huge quotient is clamped before it becomes an int
                                           {1e300, 1e-300, 0, 7, 7}})
        EXPECT_EQ(CardGridMath::columnCount(c.width, c.minimum, c.spacing, c.children), c.expected)
            << c.width << " / " << c.minimum << " + " << c.spacing << ", " << c.children << " children";
}

TEST(CardGridMath, HalfCardsBalanceAcrossRows) {
    const auto half = [](size_t n) { return std::vector<CardSpan>(n, CardSpan::half); };
    const auto sizes = [](const std::vector<Row>& rows) {
        std::vector<size_t> out;
        for (const Row& r : rows) out.push_back(r.indices.size());
        return out;
    };
    struct Case { size_t cards; int cols; std::vector<size_t> expected; };
    // Five cards in four columns need two rows, and the first takes 5 / 2 rounded up, giving 3 and
    // 2 rather than 4 and 1. Any shortfall lands on the last row, so seven in three columns make
    // 3, 3, 1. Zero columns act as one.
    for (const auto& c : std::vector<Case>{{4, 3, {2, 2}}, {5, 3, {3, 2}}, {7, 3, {3, 3, 1}}, {2, 3, {2}},
                                           {5, 4, {3, 2}}, {3, 1, {1, 1, 1}}, {0, 3, {}}, {3, 0, {1, 1, 1}}})
        EXPECT_EQ(sizes(CardGridMath::rows(half(c.cards), c.cols)), c.expected) << c.cards << " in " << c.cols;
}

TEST(CardGridMath, FullCardsEndARunAndKeepTheirPlace) {
    using enum CardSpan;
    // Card 4 stays alone between two full cards: pairing it with 6 would move it past card 5 and
    // break the order.
    const auto rows = CardGridMath::rows({half, half, half, full, half, full, half, half}, 2);
    const std::vector<Row> expected{{{0, 1}, false}, {{2}, false}, {{3}, true}, {{4}, false},
                                    {{5}, true},     {{6, 7}, false}};
    EXPECT_EQ(rows, expected);
}

namespace {

// A card of a fixed height that takes whatever width it is given.
QWidget* box(QWidget* parent, int height) {
    auto* w = new QWidget(parent);
    // A bare QWidget has no size hint, so this minimum is what gives the row its height.
    w->setMinimumHeight(height);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}

} // namespace

TEST(CardGridLayout, RowsShareTheTallestHeightAndTheWidth) {
    QWidget host;
    auto* grid = new CardGridLayout(400, 16, &host);
    QWidget* a = box(&host, 100);
    QWidget* b = box(&host, 140);
    QWidget* c = box(&host, 60);
    QWidget* d = box(&host, 80);
    grid->addWidget(a, CardSpan::half);
    grid->addWidget(b, CardSpan::half);
    grid->addWidget(c, CardSpan::full);
    grid->addWidget(d, CardSpan::half); // alone after a full card: the whole width
    EXPECT_EQ(grid->heightForWidth(1000), 140 + 16 + 60 + 16 + 80);
    // The 400 offered exceeds the 312 needed, yet rows keep their own heights. Each half is (1000
    // - 16) / 2 = 492 wide, so the second starts at 508.
    grid->setGeometry(QRect(0, 0, 1000, 400));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 492, 140));
    EXPECT_EQ(b->geometry(), QRect(508, 0, 492, 140));
    EXPECT_EQ(c->geometry(), QRect(0, 156, 1000, 60));
    EXPECT_EQ(d->geometry(), QRect(0, 232, 1000, 80));

    // One column: every card on its own row, as wide as the grid.
    EXPECT_EQ(grid->heightForWidth(600), 100 + 140 + 60 + 80 + 3 * 16);
    // 600 is under the 816 that two columns need, so b starts below a at 100 + 16 = 116.
    grid->setGeometry(QRect(0, 0, 600, 500));
    EXPECT_EQ(b->geometry(), QRect(0, 116, 600, 140));
}

TEST(CardGridLayout, FiveHalfCardsInThreeColumnsWidenTheShorterRow) {
    QWidget host;
    auto* grid = new CardGridLayout(400, 16, &host);
    std::vector<QWidget*> cards;
    for (int i = 0; i < 5; ++i) {
        cards.push_back(box(&host, 50));
        grid->addWidget(cards.back(), CardSpan::half);
    }
    // The first row has three cards of (1232 - 32) / 3 = 400, the second two of (1232 - 16) / 2 =
    // 608.
    grid->setGeometry(QRect(0, 0, 1232, 200));
    EXPECT_EQ(cards[0]->width(), 400);
    // QRect::right() is left + width - 1, so 1231 means flush with the edge.
    EXPECT_EQ(cards[2]->geometry().right(), 1231);
    EXPECT_EQ(cards[3]->geometry(), QRect(0, 66, 608, 50));
    EXPECT_EQ(cards[4]->geometry(), QRect(624, 66, 608, 50));
}

TEST(CardGridLayout, EmptyGridHasNoHeight) {
    QWidget host;
    auto* grid = new CardGridLayout(400, 16, &host);
    EXPECT_EQ(grid->heightForWidth(900), 0);
    // With no cards the hint still keeps the minimum width of one card.
    EXPECT_EQ(grid->sizeHint(), QSize(400, 0));
}
