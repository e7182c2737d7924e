/*
 * Runs the devices page against a real AppModel: snapshots are applied to the model, and the
 * widgets are then inspected. The sequence matters, since the page is first seen without a
 * Bluetooth reading, then with three devices, then with a changed level, and at last with none.
 * Between readings of the same devices the cards must be the same objects, so that an update does
 * not rebuild them.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "App/AppModel.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Text.h"
#include "Features/Devices/DevicesPage.h"
#include "support/ModelOptions.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

constexpr Date kStart = 1'800'000'000;

// Setting bluetoothUpdated marks the check as done, which is what moves the subtitle on from
// "Checking"; an empty list with a time means that nothing was found.
SystemSnapshot withDevices(std::vector<BluetoothDevice> devices, double t = 0) {
    SystemSnapshot s = SystemSnapshot::empty(kStart + t);
    s.bluetooth = std::move(devices);
    s.bluetoothUpdated = kStart + t;
    return s;
}

std::vector<QString> titles(const DevicesPage& page) {
    std::vector<QString> out;
    for (const auto* c : page.cards()) out.push_back(qs(c->card().title));
    return out;
}

} // namespace

TEST(DevicesPage, CardsFromTheSnapshotKeptByDevice) {
    // Declared before the model and the page, so the directory is destroyed after both of them.
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    DevicesPage page(model);
    page.resize(1000, 700);
    page.show();
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_TRUE(page.cards().empty());
    EXPECT_EQ(page.subtitleLabel()->text(), QStringLiteral("Checking Bluetooth\u2026"));
    EXPECT_EQ(model.demand().pages, (std::set<std::string>{"devices"}));

    const BluetoothDevice phones{.name = "<b>x</b>", .address = "AC:80:0A:11:22:33", .kind = "Headphones",
                                 .connected = true, .battery = 80};
    const BluetoothDevice keyboard{.name = "Desk Keyboard", .address = "10:00:00:00:00:01", .kind = "Keyboard",
                                   .connected = true};
    const BluetoothDevice mouse{.name = "Apple Mouse", .address = "20:00:00:00:00:02", .kind = "Mouse",
                                .connected = false, .battery = 15};
    // The devices arrive in the reverse of the order expected. The two connected ones come first,
    // with "<" before "D", and the mouse follows because it is not connected.
    model.apply(withDevices({mouse, keyboard, phones}));
    EXPECT_FALSE(page.showsEmptyState());
    EXPECT_TRUE(page.subtitleLabel()->text().startsWith(QStringLiteral("Bluetooth checked ")));
    ASSERT_EQ(titles(page), (std::vector<QString>{"<b>x</b>", "Desk Keyboard", "Apple Mouse"}));
    DeviceCard* first = page.cards()[0];
    // The name as typed, never as markup.
    int shownAsTyped = 0;
    // Adds 1 for each label that has both this exact text and the plain format. A label showing
    // the name in another format would not count, and the sum would miss 1.
    for (const Label* label : first->findChildren<Label*>())
        shownAsTyped += label->text() == QStringLiteral("<b>x</b>") && label->textFormat() == Qt::PlainText;
    EXPECT_EQ(shownAsTyped, 1);
    EXPECT_EQ(first->batteryLabel()->text(), QStringLiteral("80%"));
    // isVisibleTo() asks whether the bar would show within its card, so the answer does not depend
    // on the window being on screen.
    EXPECT_TRUE(first->batteryBar()->isVisibleTo(first));
    EXPECT_FALSE(first->showsNote());
    EXPECT_TRUE(page.cards()[1]->showsNote());
    EXPECT_FALSE(page.cards()[1]->batteryBar()->isVisibleTo(page.cards()[1]));
    EXPECT_EQ(page.cards()[1]->stats(), (std::vector<std::pair<QString, QString>>{{"Type", "Keyboard"}}));
    EXPECT_EQ(page.cards()[2]->stateLabel()->text(), QStringLiteral("Not connected"));
    // The note stands for a missing level on a connected device; the mouse is not connected, so it
    // has none.
    EXPECT_FALSE(page.cards()[2]->showsNote());

    // The same devices again with a new level: the cards are updated where they stand.
    auto drained = phones;
    drained.battery = 20;
    model.apply(withDevices({mouse, keyboard, drained}, 2));
    ASSERT_EQ(page.cards().size(), 3u);
    // Compares pointers: the card from the first reading must still be the one in use, with only
    // its contents changed.
    EXPECT_EQ(page.cards()[0], first);
    EXPECT_EQ(first->batteryLabel()->text(), QStringLiteral("20%"));

    model.apply(withDevices({}, 4));
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_TRUE(page.cards().empty());
    model.settleWorker(10);
}
