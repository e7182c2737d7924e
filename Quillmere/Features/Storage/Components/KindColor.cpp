/*
 * Turns swatches and storage kinds into colours for painting; a kind is first looked up as its
 * swatch, so both take the same route.
 */
#include "Features/Storage/Components/KindColor.h"

#include <algorithm>

#include "DesignSystem/Theme.h"

namespace quillmere {

QColor color(const Swatch& swatch, bool dark) {
    // Out-of-range levels go to the nearer end, 1.3 to 1. The level is the brightness of a grey
    // but the alpha of a primary swatch, and a hue ignores it.
    const double level = std::clamp(swatch.level, 0.0, 1.0);
    switch (swatch.source) {
    case Swatch::Source::hue: return Theme::color(swatch.hue, dark);
    case Swatch::Source::grey: return QColor::fromRgbF(float(level), float(level), float(level));
    case Swatch::Source::primary: return Theme::withAlpha(Theme::primary(dark), level);
    }
    return Theme::color(Hue::gray, dark);
}

QColor color(StorageKind kind, bool dark) { return color(swatch(kind), dark); }

QColor color(StorageKind kind) { return color(kind, Theme::shared().isDark()); }

QColor mark(const Swatch& swatch, bool dark) {
    if (swatch.source == Swatch::Source::hue && !swatch.asNamed) return Theme::mark(swatch.hue, dark);
    return color(swatch, dark);
}

} // namespace quillmere
