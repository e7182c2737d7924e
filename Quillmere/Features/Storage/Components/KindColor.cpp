#include "Features/Storage/Components/KindColor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "DesignSystem/Theme.h"

namespace quillmere {

QColor color(const Swatch& swatch, bool dark) {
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

namespace {

// How far toward black (light) or white (dark) a grey of `level` goes to become `shade`.
double stepToward(double level, double shade, bool dark) {
    if (dark) return level < 1 ? (shade - level) / (1 - level) : 0;
    return level > 0 ? 1 - shade / level : 0;
}

// The step every kind grey takes in a scheme: what the one furthest from standing out needs.
double kindGreyStep(bool dark) {
    double step = 0;
    for (StorageKind kind : allStorageKinds) {
        const Swatch s = swatch(kind);
        if (s.source != Swatch::Source::grey) continue;
        const QColor grey = color(s, dark);
        step = std::max(step, stepToward(grey.redF(), Theme::markShade(grey, dark).redF(), dark));
    }
    return step;
}

} // namespace

QColor mark(const Swatch& swatch, bool dark) {
    switch (swatch.source) {
    case Swatch::Source::hue: return Theme::mark(swatch.hue, dark);
    case Swatch::Source::primary: return color(swatch, dark);
    case Swatch::Source::grey: break;
    }
    static const std::array<double, 2> steps{kindGreyStep(false), kindGreyStep(true)};
    const double step = steps[dark ? 1 : 0];
    const double level = std::clamp(swatch.level, 0.0, 1.0);
    const double shaded = dark ? level + (1 - level) * step : level * (1 - step);
    const int v = static_cast<int>(std::lround(shaded * 255));
    // A grey the kinds' step leaves short (lighter than theirs in light mode) goes on alone.
    return Theme::markShade(QColor(v, v, v), dark);
}

QColor mark(StorageKind kind, bool dark) { return mark(swatch(kind), dark); }

} // namespace quillmere
