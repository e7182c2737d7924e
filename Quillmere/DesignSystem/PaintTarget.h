#pragma once

#include <optional>

class QPainter;

namespace quillmere::PaintTarget {

// The pixel ratio a cached raster layer needs to stay sharp where `painter` draws: the screen's,
// or an exported image's, which QWidget::render() passes on only through the painter's transform.
// Absent for a vector target (a PDF), which should be drawn directly rather than from a bitmap.
std::optional<double> rasterRatio(const QPainter& painter);

} // namespace quillmere::PaintTarget
