#include <gtest/gtest.h>

#include <QLabel>

#include "DesignSystem/KeyedWidgets.h"

using namespace quillmere;

namespace {

struct Item {
    std::string id;
    std::string text;
    bool operator==(const Item&) const = default;
};

struct Fixture {
    explicit Fixture(bool removesInPlace = false) : list(hooks(removesInPlace)) {}
    KeyedWidgets<Item, QLabel>::Hooks hooks(bool removesInPlace) {
        return {.key = [](const Item& i) { return i.id; },
                .make =
                    [this](const Item& i) {
                        ++made;
                        return new QLabel(QString::fromStdString(i.text), &parent);
                    },
                .update =
                    [this](QLabel& l, const Item& i) {
                        ++updated;
                        l.setText(QString::fromStdString(i.text));
                    },
                .remove =
                    [this](QLabel* l) {
                        ++removed;
                        delete l;
                    },
                .removesInPlace = removesInPlace};
    }

    QWidget parent;
    int made = 0, updated = 0, removed = 0;
    KeyedWidgets<Item, QLabel> list;
};

} // namespace

TEST(KeyedWidgets, UpdatesInPlaceWhileTheKeysStayAndRebuildsWhenTheyChange) {
    using Change = KeyedWidgets<Item, QLabel>::Change;
    Fixture f;
    EXPECT_EQ(f.list.sync({{"cpu", "1"}, {"memory", "2"}}), Change::rebuilt);
    const std::vector<QLabel*> first = f.list.widgets();
    EXPECT_EQ(f.made, 2);

    EXPECT_EQ(f.list.sync({{"cpu", "1"}, {"memory", "2"}}), Change::none);
    EXPECT_EQ(f.list.sync({{"cpu", "1"}, {"memory", "3"}}), Change::updated);
    EXPECT_EQ(f.updated, 1); // only the item that changed
    EXPECT_EQ(f.list.widgets(), first);
    EXPECT_EQ(first[1]->text(), QStringLiteral("3"));

    // A new key, a key gone, or the same keys in another order: made again in the new order.
    for (const std::vector<Item>& items : std::vector<std::vector<Item>>{{{"memory", "3"}, {"cpu", "1"}},
                                                                         {{"memory", "3"}},
                                                                         {{"memory", "3"}, {"disk", "4"}}}) {
        const int removedBefore = f.removed, madeBefore = f.made;
        EXPECT_EQ(f.list.sync(items), Change::rebuilt);
        EXPECT_EQ(f.made - madeBefore, static_cast<int>(items.size()));
        EXPECT_GT(f.removed, removedBefore);
        ASSERT_EQ(f.list.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(f.list.widgets()[i]->text(), QString::fromStdString(items[i].text));
    }
    EXPECT_EQ(f.list.sync({}), Change::rebuilt);
    EXPECT_TRUE(f.list.empty());
    EXPECT_EQ(f.made, f.removed);
}

// Rows of a column that only went take their widgets with them; the others stay as they were, so
// the keyboard on one of them stays there. Anything else still makes them again.
TEST(KeyedWidgets, RowsThatOnlyWentLeaveTheOthersStanding) {
    using Change = KeyedWidgets<Item, QLabel>::Change;
    Fixture f(true);
    f.list.sync({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    const std::vector<QLabel*> first = f.list.widgets();

    EXPECT_EQ(f.list.sync({{"a", "1"}, {"c", "30"}}), Change::removed);
    EXPECT_EQ(f.list.widgets(), (std::vector<QLabel*>{first[0], first[2]}));
    EXPECT_EQ(f.removed, 2);
    EXPECT_EQ(f.updated, 1); // only the one left that changed
    EXPECT_EQ(first[2]->text(), QStringLiteral("30"));

    // Moved, or one came: made again.
    EXPECT_EQ(f.list.sync({{"c", "30"}, {"a", "1"}}), Change::rebuilt);
    EXPECT_EQ(f.list.sync({{"c", "30"}, {"e", "5"}}), Change::rebuilt);
    EXPECT_EQ(f.list.sync({}), Change::removed);
    EXPECT_EQ(f.made, f.removed);
}
