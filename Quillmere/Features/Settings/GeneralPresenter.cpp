/*
 * Supplies the General tab's rows, segment titles and ranges, and turns stored or reported values
 * into what the tab shows. It keeps no state; the tab asks for a description when it builds a
 * control and again when it needs the range to read a setting.
 */
#include "Features/Settings/GeneralPresenter.h"

#include <algorithm>
#include <cmath>

namespace quillmere::GeneralPresenter {

// The tab maps segment 0 to celsius and the other to fahrenheit, so reordering the titles would
// swap their meaning.
Choice temperature() {
    return {.row = {.symbol = "thermometer.medium", .hue = Hue::red, .title = "Temperature", .detail = std::nullopt},
            .segments = {"°C", "°F"},
            .width = 120};
}

Choice networkSpeed() {
    return {.row = {.symbol = "network", .hue = Hue::cyan, .title = "Network speed", .detail = std::nullopt},
            .segments = {"MB/s", "Mbps"},
            .width = 140};
}

Choice perAppCPU() {
    return {.row = {.symbol = "cpu",
                    .hue = Hue::blue,
                    .title = "Per-app CPU",
                    .detail = "Per core matches top; share of computer is out of 100%."},
            .segments = {"Per core", "Whole computer"},
            .width = 190};
}

Row launchAtLogin() { return {.symbol = "power", .hue = Hue::green, .title = "Launch at login", .detail = std::nullopt}; }

// Clamps while still in floating point, because converting a double too large for an int is
// undefined. With the range 2 to 30, 7.9 gives 7, 0.4 gives 2 and 1e12 gives 30.
int Range::wholeValue(double stored) const {
    // Clamping would let NaN through to the conversion. Infinity ends here too, and so reads as
    // the minimum, not the maximum.
    if (!std::isfinite(stored)) return minimum;
    return static_cast<int>(std::clamp(std::trunc(stored), static_cast<double>(minimum), static_cast<double>(maximum)));
}

Interval windowOpen() {
    return {.row = {.symbol = "gauge.with.dots.needle.67percent",
                    .hue = Hue::orange,
                    .title = "Window open",
                    .detail = "How often metrics update while a window is visible."},
            .range = {1, 10}};
}

Interval inBackground() {
    return {.row = {.symbol = "moon.zzz.fill",
                    .hue = Hue::purple,
                    .title = "In the background",
                    .detail = "Slower updates keep energy use low."},
            .range = {2, 30}};
}

std::string seconds(int value) { return std::to_string(value) + " s"; }

// An empty message counts as no failure, which also guarantees a last character to look at.
// "Access denied" becomes "Access denied."; "Try again!" stays as it is.
std::optional<std::string> loginFooter(const std::optional<std::string>& loginError) {
    if (!loginError || loginError->empty()) return std::nullopt;
    // A sentence of its own under the group, whether or not the system ended it.
    const char last = loginError->back();
    return last == '.' || last == '!' || last == '?' ? *loginError : *loginError + ".";
}

} // namespace quillmere::GeneralPresenter
