#pragma once

// Colour names a presenter can use without Qt; Theme turns them into light or dark colours.

#include <string_view>
#include <utility>

namespace quillmere {

// What a figure's state means to the user.
enum class Tone { neutral, good, warning, critical };

// The named colours of the palette. `secondary` is the muted foreground, not a hue of its own.
enum class Hue { brand, red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink, brown, gray, secondary };

constexpr Hue hue(Tone tone) {
    switch (tone) {
    case Tone::good: return Hue::green;
    case Tone::warning: return Hue::orange;
    case Tone::critical: return Hue::red;
    case Tone::neutral: break;
    }
    return Hue::secondary;
}

// A palette colour by its name ("blue", "indigo"…), as the page table names tile colours; gray for
// a name the palette lacks.
constexpr Hue hueNamed(std::string_view name) {
    constexpr std::pair<std::string_view, Hue> kNames[] = {
        {"red", Hue::red},   {"orange", Hue::orange}, {"yellow", Hue::yellow}, {"green", Hue::green},
        {"mint", Hue::mint}, {"teal", Hue::teal},     {"cyan", Hue::cyan},     {"blue", Hue::blue},
        {"indigo", Hue::indigo}, {"purple", Hue::purple}, {"pink", Hue::pink}, {"brown", Hue::brown},
        {"gray", Hue::gray}};
    for (const auto& [n, h] : kNames)
        if (n == name) return h;
    return Hue::gray;
}

// The colour of each metric area and status level.
namespace Hues {
inline constexpr Hue brand = Hue::brand;
inline constexpr Hue accent = Hue::brand;
inline constexpr Hue cpu = Hue::blue;
inline constexpr Hue memory = Hue::indigo;
inline constexpr Hue gpu = Hue::teal;
inline constexpr Hue disk = Hue::orange;
inline constexpr Hue diskWrite = Hue::red;
inline constexpr Hue networkIn = Hue::cyan;
inline constexpr Hue networkOut = Hue::mint;
inline constexpr Hue battery = Hue::green;
inline constexpr Hue thermal = Hue::pink;
inline constexpr Hue power = Hue::yellow;
inline constexpr Hue good = Hue::green;
inline constexpr Hue elevated = Hue::orange;
inline constexpr Hue high = Hue::red;
} // namespace Hues

} // namespace quillmere
