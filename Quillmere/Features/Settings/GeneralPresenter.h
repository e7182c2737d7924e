#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Settings/SettingsPresenter.h"

// The General tab's texts: the display units, the login item and the two sampling intervals.
namespace quillmere::GeneralPresenter {

using SettingsPresenter::Row;

inline constexpr std::string_view kDisplay = "Display";
inline constexpr std::string_view kStartup = "Startup";
inline constexpr std::string_view kRefreshRate = "Refresh rate";

// A segmented choice: its row, the segments' titles in the order of the setting's cases, and the
// width it takes.
struct Choice {
    Row row;
    std::vector<std::string> segments;
    int width = 0;

    bool operator==(const Choice&) const = default;
};

Choice temperature(); // celsius, fahrenheit
Choice networkSpeed(); // bytes, bits
Choice perAppCPU();    // perCore, perMac

Row launchAtLogin();

// A whole number between two ends, read from a stored value.
struct Range {
    int minimum = 0;
    int maximum = 0;

    bool operator==(const Range&) const = default;
    // The stored value with its fraction dropped, kept within the ends; a value that is no
    // finite number (only a hand-edited file holds one) reads as the lower end.
    int wholeValue(double stored) const;
};

struct Interval {
    Row row;
    Range range;

    bool operator==(const Interval&) const = default;
};

Interval windowOpen();   // foregroundInterval, 1 to 10 s
Interval inBackground(); // backgroundInterval, 2 to 30 s

// "2 s".
std::string seconds(int value);

// The Startup group's footer: the last failure of the login switch, as the system said it, ended
// as a sentence.
std::optional<std::string> loginFooter(const std::optional<std::string>& loginError);

} // namespace quillmere::GeneralPresenter
