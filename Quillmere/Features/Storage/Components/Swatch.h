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
    // A hue drawn as the palette names it even in bars and dots, never in its deeper mark shade:
    // the storage kinds, told apart by the colours they are known by.
    bool asNamed = false;

    bool operator==(const Swatch&) const = default;

    static constexpr Swatch of(Hue hue) { return {.source = Source::hue, .hue = hue}; }
    static constexpr Swatch named(Hue hue) { return {.source = Source::hue, .hue = hue, .asNamed = true}; }
    static constexpr Swatch grey(double white) { return {.source = Source::grey, .level = white}; }
    static constexpr Swatch primary(double opacity) { return {.source = Source::primary, .level = opacity}; }
};

// The one colour each storage kind is drawn in, wherever a kind is drawn: chips, bars, charts,
// map tiles. Three kinds that hold nothing of the user's own are fixed greys of their own
// lightness, the same in both schemes; the rest are the palette's named colours.
constexpr Swatch swatch(StorageKind kind) {
    switch (kind) {
    case StorageKind::applications: return Swatch::named(Hue::blue);
    case StorageKind::developer: return Swatch::named(Hue::orange);
    case StorageKind::documents: return Swatch::named(Hue::teal);
    case StorageKind::images: return Swatch::named(Hue::green);
    case StorageKind::video: return Swatch::named(Hue::pink);
    case StorageKind::audio: return Swatch::named(Hue::purple);
    case StorageKind::archives: return Swatch::named(Hue::brown);
    case StorageKind::installers: return Swatch::named(Hue::indigo);
    case StorageKind::appData: return Swatch::grey(0.55);
    case StorageKind::caches: return Swatch::named(Hue::yellow);
    case StorageKind::trash: return Swatch::grey(0.42);
    case StorageKind::system: return Swatch::grey(0.38);
    case StorageKind::other: return Swatch::named(Hue::mint);
    }
    return Swatch::named(Hue::mint);
}

} // namespace quillmere
