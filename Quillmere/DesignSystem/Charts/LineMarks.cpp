#include "DesignSystem/Charts/LineMarks.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/PaintTarget.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

void strokeLine(QPainter& painter, const QPolygonF& line, const QColor& color, double width) {
    if (line.size() < 2) return;
    thread_local QList<QLineF> segments;
    segments.resize(line.size() - 1);
    for (qsizetype i = 1; i < line.size(); ++i) segments[i - 1] = QLineF(line[i - 1], line[i]);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(segments);
}

void fillUnder(QPainter& painter, const QPolygonF& line, double top, double bottom, const QColor& color,
               double topOpacity, double bottomOpacity) {
    if (line.size() < 2) return;
    QPolygonF area = line;
    area << QPointF(line.last().x(), bottom) << QPointF(line.first().x(), bottom);
    if (!PaintTarget::rasterRatio(painter)) {
        // Qt's PDF writer masks a translucent gradient wrongly (it comes out opaque); flat
        // translucent bands, too fine to see, draw the same fade.
        // (Cut out of the area rather than clipped: the PDF writer also loses a clip's end.)
        constexpr int kBands = 40;
        QPainterPath shape;
        shape.addPolygon(area);
        const QRectF bounds = area.boundingRect();
        const double band = (bottom - top) / kBands;
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < kBands; ++i) {
            const double t = (i + 0.5) / kBands;
            QPainterPath strip;
            strip.addRect(QRectF(bounds.left(), top + i * band, bounds.width(), band));
            painter.setBrush(Theme::withAlpha(color, topOpacity + (bottomOpacity - topOpacity) * t));
            painter.drawPath(shape.intersected(strip));
        }
        return;
    }
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, Theme::withAlpha(color, topOpacity));
    gradient.setColorAt(1, Theme::withAlpha(color, bottomOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPolygon(area);
}

} // namespace quillmere
