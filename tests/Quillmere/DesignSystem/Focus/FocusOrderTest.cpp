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
