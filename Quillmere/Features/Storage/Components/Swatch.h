#pragma once

#include "DesignSystem/Tone.h"
#include "Storage/StorageKind.h"

namespace quillmere {

// A colour a presenter can name without Qt: a palette hue (light or dark by scheme), a fixed
// opaque grey, or the primary text colour at an opacity. `color(Swatch, dark)` (KindColor.h)
// makes it a QColor.
struct Swatch {
    enum class Source { hue, grey, primary };
    Source source = Source::hue;
    Hue hue = Hue::gray;
    double level = 1; // grey: white level 0 (black) to 1; primary: opacity

    bool operator==(const Swatch&) const = default;

    static constexpr Swatch of(Hue hue) { return {.source = Source::hue, .hue = hue}; }
    static constexpr Swatch grey(double white) { return {.source = Source::grey, .level = white}; }
    static constexpr Swatch primary(double opacity) { return {.source = Source::primary, .level = opacity}; }
};

// The one colour each storage kind is drawn in, wherever a kind is drawn: chips, bars, charts,
// map tiles. Three kinds that hold nothing of the user's own are fixed greys of their own
// lightness; the rest follow the palette.
constexpr Swatch swatch(StorageKind kind) {
    switch (kind) {
    case StorageKind::applications: return Swatch::of(Hue::blue);
    case StorageKind::developer: return Swatch::of(Hue::orange);
    case StorageKind::documents: return Swatch::of(Hue::teal);
    case StorageKind::images: return Swatch::of(Hue::green);
    case StorageKind::video: return Swatch::of(Hue::pink);
    case StorageKind::audio: return Swatch::of(Hue::purple);
    case StorageKind::archives: return Swatch::of(Hue::brown);
    case StorageKind::installers: return Swatch::of(Hue::indigo);
    case StorageKind::appData: return Swatch::grey(0.55);
    case StorageKind::caches: return Swatch::of(Hue::yellow);
    case StorageKind::trash: return Swatch::grey(0.42);
    case StorageKind::system: return Swatch::grey(0.38);
    case StorageKind::other: return Swatch::of(Hue::mint);
    }
    return Swatch::of(Hue::mint);
}

} // namespace quillmere
