/*
 * Checks how the Bluetooth devices of a snapshot become cards, without widgets. present() takes
 * the snapshot and a function that writes the time, and returns a subtitle, an empty flag and the
 * cards in display order. Connected devices come first and names decide within each group, so the
 * tests choose names that make the position of each card predictable.
 */
#include <gtest/gtest.h>

#include "Features/Devices/DevicesPresenter.h"

using namespace quillmere;
using namespace quillmere::DevicesPresenter;

namespace {

// Replaces the clock text by the plain number of seconds, so the expected subtitle does not depend
// on locale or time zone.
std::string timeOfDay(Date when) { return "t" + std::to_string(static_cast<int64_t>(when)); }

BluetoothDevice device(std::string name, bool connected, std::optional<int64_t> battery = std::nullopt,
                       std::string kind = "Device") {
    return {.name = std::move(name), .address = {}, .kind = std::move(kind), .connected = connected, .battery = battery};
}

std::vector<std::string> titles(const View& view) {
    std::vector<std::string> out;
    for (const auto& c : view.cards) out.push_back(c.title);
    return out;
}

} // namespace

TEST(DevicesPresenter, SubtitleAndEmptyState) {
    SystemSnapshot s;
    auto view = present(s, timeOfDay);
    EXPECT_EQ(view.subtitle, "Checking Bluetooth\u2026");
    EXPECT_TRUE(view.empty);
    EXPECT_TRUE(view.cards.empty());

    // One device is enough to end the empty state, even though it is not connected.
    s.bluetoothUpdated = 1700000000;
    s.bluetooth = {device("Pad", false)};
    view = present(s, timeOfDay);
    EXPECT_EQ(view.subtitle, "Bluetooth checked t1700000000");
    EXPECT_FALSE(view.empty);
}

TEST(DevicesPresenter, ConnectedFirstThenNamesInByteOrder) {
    SystemSnapshot s;
    // "Aardvark" would lead by name but comes last because it is not connected. The second "apple"
    // carries a level of 5, which is what tells the two apart when the stable order is checked.
    s.bluetooth = {device("apple", true),    device("Aardvark", false), device("Zed", true),
                   device("apple", true, 5), device("<b>x</b>", true),  device("\u00c9cran", true)};
    const auto view = present(s, timeOfDay);
    // Upper case before lower case, "<" before letters, a two-byte letter after them all; the
    // two "apple"s keep the snapshot's order.
    EXPECT_EQ(titles(view), (std::vector<std::string>{"<b>x</b>", "Zed", "apple", "apple", "\u00c9cran", "Aardvark"}));
    EXPECT_EQ(view.cards[2].battery, std::nullopt);
    EXPECT_EQ(view.cards[3].batteryText, "5%");
    EXPECT_EQ(view.cards[0].state, "Connected");
    EXPECT_EQ(view.cards[0].stateHue, Hues::good);
    EXPECT_EQ(view.cards[5].state, "Not connected");
    EXPECT_EQ(view.cards[5].stateHue, Hue::secondary);
}

TEST(DevicesPresenter, Symbols) {
    struct Case {
        std::string kind;
        std::string symbol;
    };
    // The kind is matched by part of the word and without regard to case: "HEADSET" counts as well
    // as "Headphones". A kind that matches nothing, the empty one included, gets the general radio
    // symbol.
    for (const auto& c : std::vector<Case>{{"Headphones", "airpodspro"},
                                           {"HEADSET", "airpodspro"},
                                           {"AirPods", "airpodspro"},
                                           {"Keyboard", "keyboard"},
                                           {"Mouse", "magicmouse"},
                                           {"Trackpad", "rectangle.and.hand.point.up.left"},
                                           // "head" is tested before "track": the table's order holds.
                                           {"Trackhead", "airpodspro"},
                                           {"Gamepad", "dot.radiowaves.left.and.right"},
                                           {"", "dot.radiowaves.left.and.right"}})
        EXPECT_EQ(symbol(c.kind), c.symbol) << c.kind;
}

TEST(DevicesPresenter, BatteryLevelsAndTheNote) {
    SystemSnapshot s;
    // The earbuds report levels for their parts but none for the whole. The parts must not be
    // merged into one level, so the note still appears.
    auto buds = device("Buds", true, std::nullopt, "Headphones");
    buds.batteryLeft = 80;
    buds.batteryRight = 75;
    buds.batteryCase = 40;
    // Sorted, the connected ones are A low, B fine, Buds and C none, since a space comes before
    // "u"; D away and E away follow. The indexes used below rely on this order.
    s.bluetooth = {device("A low", true, 20), device("B fine", true, 21, "Keyboard"), device("C none", true),
                   device("D away", false), buds, device("E away", false, 90)};
    const auto view = present(s, timeOfDay);
    ASSERT_EQ(view.cards.size(), 6u);
    const auto& low = view.cards[0];
    // The bar takes a fraction, so a level of 20 becomes 0.2.
    EXPECT_EQ(low.battery, 0.2);
    EXPECT_EQ(low.batteryHue, Hues::high) << "20 and below is low";
    EXPECT_EQ(low.batteryText, "20%");
    EXPECT_FALSE(low.noBatteryNote);
    EXPECT_EQ(view.cards[1].batteryHue, Hues::good);
    EXPECT_EQ(view.cards[1].symbol, "keyboard");
    EXPECT_EQ(view.cards[1].stats, (std::vector<Stat>{{"Type", "Keyboard"}}));

    EXPECT_TRUE(view.cards[3].noBatteryNote) << "connected without a level";
    // The earbuds: the note, then their parts, then the type.
    const auto& b = view.cards[2];
    EXPECT_EQ(b.title, "Buds");
    EXPECT_TRUE(b.noBatteryNote);
    EXPECT_EQ(b.battery, std::nullopt);
    EXPECT_EQ(b.stats, (std::vector<Stat>{{"Left", "80%"}, {"Right", "75%"}, {"Case", "40%"}, {"Type", "Headphones"}}));

    const auto& away = view.cards[4];
    EXPECT_EQ(away.title, "D away");
    EXPECT_FALSE(away.noBatteryNote) << "not connected: nothing in place of the level";
    EXPECT_EQ(away.battery, std::nullopt);
    EXPECT_EQ(away.stats, (std::vector<Stat>{{"Type", "Device"}}));
    // A device that is not connected still shows a level when the snapshot has one.
    EXPECT_EQ(view.cards[5].batteryText, "90%");
}
