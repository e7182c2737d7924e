#pragma once

#include <QPolygonF>

class QColor;
class QPainter;

namespace quillmere {

// Strokes a chart line as separate square-capped segments. Qt fills a long stroked polyline as one
// self-overlapping polygon, about ten times slower; the caps close the joins, and the colours are
// opaque, so the overlaps do not show.
void strokeLine(QPainter& painter, const QPolygonF& line, const QColor& color, double width);

// Fills between the line and `bottom` with `color` fading from `topOpacity` at `top` to
// `bottomOpacity` at `bottom`.
void fillUnder(QPainter& painter, const QPolygonF& line, double top, double bottom, const QColor& color,
               double topOpacity, double bottomOpacity);

} // namespace quillmere
