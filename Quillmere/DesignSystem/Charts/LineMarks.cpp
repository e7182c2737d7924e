#include "DesignSystem/Charts/LineMarks.h"

#include <QLinearGradient>
#include <QPainter>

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
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, Theme::withAlpha(color, topOpacity));
    gradient.setColorAt(1, Theme::withAlpha(color, bottomOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPolygon(area);
}

} // namespace quillmere
