/*
 * Checks that the health categories become cards one for one in the given order, with evidence
 * turned into bulleted lines and the destination text resolved to a Page.
 */
#include <gtest/gtest.h>

#include "Features/Health/HealthPresenter.h"

using namespace quillmere;

TEST(HealthPresenter, CardsInTheEvaluatorsOrderWithBulletedEvidence) {
    using S = HealthCategory::Status;
    // An empty list means that no result has come yet, so the page reports evaluating instead of
    // showing no cards.
    EXPECT_TRUE(HealthPresenter::present({}).evaluating);

    // The good category stands before the bad one, so sorting by severity would swap the cards and
    // fail.
    const std::vector<HealthCategory> health{
        {.id = "cpu", .name = "CPU", .symbol = "cpu", .status = S::good, .label = "Normal",
         .evidence = {"Second comes after.", "First? No: order kept."}, .destination = "cpu"},
        {.id = "storage", .name = "Storage", .symbol = "internaldrive", .status = S::high, .label = "Low Space",
         .evidence = {}, .destination = "Storage"}, // not a page key: case matters
    };
    const auto view = HealthPresenter::present(health);
    EXPECT_FALSE(view.evaluating);
    ASSERT_EQ(view.cards.size(), 2u);
    EXPECT_EQ(view.cards[0].title, "CPU"); // a worse status later does not move up
    EXPECT_EQ(view.cards[0].lines, (std::vector<std::string>{"\u2022 Second comes after.", "\u2022 First? No: order kept."}));
    EXPECT_EQ(view.cards[0].destination, Page::cpu);
    EXPECT_EQ(view.cards[1].badge, "Low Space");
    EXPECT_TRUE(view.cards[1].lines.empty());
    // A destination that matches no page leaves the card without a link instead of sending it to
    // some default page.
    EXPECT_EQ(view.cards[1].destination, std::nullopt);
}

