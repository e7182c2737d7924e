/*
 * Derives the pixel ratio for cached bitmaps from a painter's device transform.
 */
#include "DesignSystem/PaintTarget.h"

#include <algorithm>
#include <cmath>

#include <QPaintEngine>
#include <QPainter>

namespace quillmere::PaintTarget {

std::optional<double> rasterRatio(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->type() != QPaintEngine::Raster && engine->type() != QPaintEngine::OpenGL2) return std::nullopt;
    const QTransform t = painter.deviceTransform();
    // The length of the transformed x unit vector, so rotation does not matter: m11 = 0, m12 = 2
    // gives 2.
    const double scale = std::hypot(t.m11(), t.m12());
    return std::isfinite(scale) && scale > 0 ? std::clamp(scale, 1.0, 8.0) : 1.0;
}

} // namespace quillmere::PaintTarget
