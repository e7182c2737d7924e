/*
 * Turns the Bluetooth part of a snapshot into the devices page's View. present() orders the
 * devices and passes each to card(), which fills in the texts, hues and battery data and asks
 * symbol() for the icon. Nothing is kept between calls.
 */
#include "Features/Devices/DevicesPresenter.h"

#include <algorithm>

namespace quillmere::DevicesPresenter {

namespace {

std::string percentText(int64_t level) { return std::to_string(level) + "%"; }

Card card(const BluetoothDevice& d) {
    Card c{.id = d.id(),
           .title = d.name,
           .symbol = symbol(d.kind),
           .state = std::string(d.connected ? kConnected : kNotConnected),
           .stateHue = d.connected ? Hues::good : Hue::secondary};
    if (d.battery) {
        // Only the bar is limited: a level of 104 fills it to 1.0, yet the text reads "104%". The
        // hue turns at 20, which is still high, while 21 is good.
        c.battery = std::clamp(static_cast<double>(*d.battery) / 100, 0.0, 1.0);
        c.batteryHue = *d.battery > 20 ? Hues::good : Hues::high;
        c.batteryText = percentText(*d.battery);
    } else {
        // A device that is not connected and has no level gets neither a bar nor a note.
        c.noBatteryNote = d.connected;
    }
    const std::pair<const char*, const std::optional<int64_t>&> parts[] = {
        {"Left", d.batteryLeft}, {"Right", d.batteryRight}, {"Case", d.batteryCase}};
    // Tests whether a level is present, not its value, so an empty case still shows "0%".
    for (const auto& [label, level] : parts)
        if (level) c.stats.push_back({label, percentText(*level)});
    c.stats.push_back({"Type", d.kind});
    return c;
}

} // namespace

// Only A to Z are lowered, so other UTF-8 bytes pass unchanged. The first word in the table that
// occurs anywhere wins: "Keyboard with trackpad" gets the keyboard symbol. No match, or an empty
// kind, gives the general one.
std::string symbol(std::string_view kind) {
    std::string lower(kind);
    for (auto& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    static const std::pair<std::string_view, std::string_view> kSymbols[] = {
        {"head", "airpodspro"}, {"pod", "airpodspro"},   {"key", "keyboard"},
        {"mouse", "magicmouse"}, {"track", "rectangle.and.hand.point.up.left"}};
    for (const auto& [word, name] : kSymbols)
        if (lower.find(word) != std::string::npos) return std::string(name);
    return "dot.radiowaves.left.and.right";
}

View present(const SystemSnapshot& s, const TimeText& shortTime) {
    View view{.subtitle = s.bluetoothUpdated ? std::string(kCheckedPrefix) + shortTime(*s.bluetoothUpdated)
                                             : std::string(kChecking),
              .empty = s.bluetooth.empty()};
    // Pointers are sorted instead of the devices, which leaves the snapshot as it is. They stay
    // valid because the list is not changed here.
    std::vector<const BluetoothDevice*> order;
    for (const auto& d : s.bluetooth) order.push_back(&d);
    // Names in byte order: "Zed" before "apple", whatever the locale says.
    std::stable_sort(order.begin(), order.end(), [](const BluetoothDevice* a, const BluetoothDevice* b) {
        // If the states differ, the connected device goes first. The stable sort keeps devices
        // with equal state and name in snapshot order.
        if (a->connected != b->connected) return a->connected;
        return a->name < b->name;
    });
    for (const auto* d : order) view.cards.push_back(card(*d));
    return view;
}

} // namespace quillmere::DevicesPresenter
