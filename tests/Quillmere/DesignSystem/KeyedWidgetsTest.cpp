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
    QWidget parent;
    int made = 0, updated = 0, removed = 0;
    KeyedWidgets<Item, QLabel> list{{.key = [](const Item& i) { return i.id; },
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
                                         }}};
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
