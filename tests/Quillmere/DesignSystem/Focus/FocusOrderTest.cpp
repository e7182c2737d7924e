#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "DesignSystem/Focus/FocusOrder.h"

using namespace quillmere;

namespace {

// The Tab stops from `from` round the window, as Tab visits them.
std::vector<QWidget*> tabOrder(QWidget* from) {
    std::vector<QWidget*> out{from};
    for (QWidget* w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) out.push_back(w);
    return out;
}

} // namespace

// A card's row made after its buttons (and after a control below the card) goes back above the
// buttons, and ordering the card again as a whole keeps that, although the card itself now
// stands after its row in the window's order.
TEST(FocusOrder, StopsMadeLateTakeTheirPlaceInTheOrderGiven) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* card = new QWidget(&window);
    auto* rows = new QWidget(card);
    auto* buttons = new QWidget(card);
    auto* show = new QPushButton(QStringLiteral("Show in Files"), buttons);
    auto* below = new QPushButton(QStringLiteral("Below"), &window);
    auto* stop = new QPushButton(QStringLiteral("Stop"), rows); // made last
    ASSERT_EQ(tabOrder(field), (std::vector<QWidget*>{field, show, below, stop}));

    FocusOrder::chain({rows, buttons});
    EXPECT_EQ(tabOrder(field), (std::vector<QWidget*>{field, stop, show, below}));
    FocusOrder::chain({card, below});
    EXPECT_EQ(tabOrder(field), (std::vector<QWidget*>{field, stop, show, below}));
}

// A compound control (a field handing its focus to its line edit) made last moves whole to where
// it is listed, and a part inside an earlier one (a detail card inside the page's scroll area)
// takes its stops from there to its own place.
TEST(FocusOrder, CompoundsMoveWholeAndInnerPartsTakeTheirOwnPlace) {
    QWidget window;
    auto* page = new QWidget(&window);
    auto* top = new QPushButton(QStringLiteral("Top"), page);
    auto* table = new QPushButton(QStringLiteral("Table"), page);
    auto* detail = new QWidget(page);
    auto* open = new QPushButton(QStringLiteral("Open"), detail);
    auto* search = new QWidget(&window);
    search->setFocusPolicy(Qt::NoFocus);
    auto* edit = new QLineEdit(search);
    search->setFocusProxy(edit);
    ASSERT_EQ(tabOrder(top), (std::vector<QWidget*>{top, table, open, edit}));

    FocusOrder::chain({search, page, detail, table});
    EXPECT_EQ(tabOrder(edit), (std::vector<QWidget*>{edit, top, open, table}));
    EXPECT_EQ(search->focusPolicy(), Qt::NoFocus) << "the policy lent for the move is given back";
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
}

// A widget that takes only a click's focus for now (a scroll area with nothing to scroll yet) is
// ordered with the others, so it is in its place once it becomes a stop.
TEST(FocusOrder, WidgetsThatAreNoStopYetAreOrderedToo) {
    QWidget window;
    auto* strip = new QPushButton(QStringLiteral("Cleanup"), &window);
    auto* tab = new QWidget(&window);
    auto* area = new QWidget(tab);
    area->setFocusPolicy(Qt::ClickFocus);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), area);
    auto* late = new QPushButton(QStringLiteral("Analyze Storage"), &window); // made after the tab
    FocusOrder::chain({late, strip, tab});
    area->setFocusPolicy(Qt::StrongFocus);
    EXPECT_EQ(tabOrder(late), (std::vector<QWidget*>{late, strip, area, refresh}));
}
