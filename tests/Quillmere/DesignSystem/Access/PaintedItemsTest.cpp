#include <gtest/gtest.h>

#include <QAccessible>
#include <QListView>

#include "DesignSystem/Access/PaintedItems.h"

using namespace quillmere;

namespace {

// A list that a screen reader asks about while it is still being built, as Qt does when a reader
// listens (a model set in a constructor announces itself): it is a plain list then.
class HeardEarly : public QListView {
public:
    HeardEarly() { heard = QAccessible::queryAccessibleInterface(this); }
    QAccessibleInterface* heard = nullptr;
};

class TwoRows final : public HeardEarly, public PaintedItems {
public:
    TwoRows() { PaintedItems::enable(this); }
    int itemCount() const override { return 2; }
    Item item(int index) const override {
        Item out;
        out.name = index == 0 ? QStringLiteral("a.iso, 41 MB") : QStringLiteral("b.zip, 33 MB");
        out.state.checkable = true;
        out.state.checked = index == 0;
        return out;
    }
    int currentItem() const override { return 0; }
    void act(int, int, const QString&) override {}
};

} // namespace

// Whatever a reader was told before the list knew its items, it hears the items afterwards, each
// with its check state; the first such list of a run was heard as Qt's cells, never ticked.
TEST(PaintedItems, AListHeardWhileBeingBuiltIsHeardAsItsItems) {
    TwoRows list;
    ASSERT_NE(list.heard, nullptr);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(heard, nullptr);
    ASSERT_EQ(heard->childCount(), 2);
    EXPECT_EQ(heard->child(0)->text(QAccessible::Name), "a.iso, 41 MB");
    EXPECT_TRUE(heard->child(0)->state().checkable);
    EXPECT_TRUE(heard->child(0)->state().checked);
    EXPECT_FALSE(heard->child(1)->state().checked);
}
