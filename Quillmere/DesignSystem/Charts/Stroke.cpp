/*
 * Draws a line of n points as n − 1 separate segments, built in a per-thread buffer that later
 * calls reuse.
 */
#include "DesignSystem/Charts/Stroke.h"

#include <QPainter>

namespace quillmere {

void strokeLine(QPainter& painter, const QPolygonF& line, const QColor& color, double width) {
    // Also keeps an empty line from asking resize for −1 segments.
    if (line.size() < 2) return;
    thread_local QList<QLineF> segments;
    segments.resize(line.size() - 1);
    for (qsizetype i = 1; i < line.size(); ++i) segments[i - 1] = QLineF(line[i - 1], line[i]);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(segments);
}

} // namespace quillmere
