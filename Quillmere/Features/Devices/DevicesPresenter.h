#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Tone.h"
#include "Models/SystemSnapshot.h"

// The devices page without widgets: a card per paired Bluetooth device, connected ones first.
namespace quillmere::DevicesPresenter {

inline constexpr std::string_view kChecking = "Checking Bluetooth\u2026";
inline constexpr std::string_view kCheckedPrefix = "Bluetooth checked ";
inline constexpr std::string_view kEmptyTitle = "No Bluetooth devices";
inline constexpr std::string_view kEmptySymbol = "airpods";
inline constexpr std::string_view kEmptyMessage = "Paired devices with battery information appear here.";
inline constexpr std::string_view kNoBattery = "This device doesn't report a battery level.";
inline constexpr std::string_view kConnected = "Connected";
inline constexpr std::string_view kNotConnected = "Not connected";

struct Stat {
    std::string label;
    std::string value;
    bool operator==(const Stat&) const = default;
};

struct Card {
    std::string id;    // the device's identity: cards are kept by it
    std::string title; // plain text
    std::string symbol;
    std::string state; // "Connected" or "Not connected"
    Hue stateHue = Hue::secondary;
    std::optional<double> battery; // the bar's fraction; absent: no bar
    Hue batteryHue = Hue::green;
    std::string batteryText;        // "85%"
    bool noBatteryNote = false;     // "This device doesn't report a battery level."
    std::vector<Stat> stats;        // left, right and case where reported, then always "Type"
    bool operator==(const Card&) const = default;
};

struct View {
    std::string subtitle;
    bool empty = true; // the empty state instead of cards
    std::vector<Card> cards;
    bool operator==(const View&) const = default;
};

// The time of day in the user's locale, handed in by the widget.
using TimeText = std::function<std::string(Date)>;

View present(const SystemSnapshot& snapshot, const TimeText& shortTime);

// The symbol for a device's kind text.
std::string symbol(std::string_view kind);

} // namespace quillmere::DevicesPresenter
