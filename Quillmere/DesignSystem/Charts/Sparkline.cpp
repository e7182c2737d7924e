#include "DesignSystem/Charts/Sparkline.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Charts/ChartScale.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

Sparkline::Sparkline(Hue hue, std::optional<double> maxValue, bool filled, double lineWidth, QWidget* parent)
    : QWidget(parent), hue_(hue), maxValue_(maxValue), filled_(filled), lineWidth_(lineWidth) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Sparkline::setValues(std::span<const double> values) {
    if (std::equal(values.begin(), values.end(), values_.begin(), values_.end())) return;
    values_.assign(values.begin(), values.end());
    update();
}

void Sparkline::paint(QPainter& p, const QRectF& rect) const {
    const auto points = ChartScale::sparkline(values_, maxValue_, rect.width(), rect.height());
    if (points.empty()) return;
    QPainterPath line;
    line.moveTo(rect.left() + points[0].x, rect.top() + points[0].y);
    for (size_t i = 1; i < points.size(); ++i) line.lineTo(rect.left() + points[i].x, rect.top() + points[i].y);
    const QColor color = Theme::shared().color(hue_);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (filled_) {
        QPainterPath area = line;
        area.lineTo(rect.right(), rect.bottom());
        area.lineTo(rect.left(), rect.bottom());
        area.closeSubpath();
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, Theme::withAlpha(color, 0.32));
        gradient.setColorAt(1, Theme::withAlpha(color, 0));
        p.fillPath(area, gradient);
    }
    p.setPen(QPen(color, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.restore();
}

void Sparkline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()));
}

} // namespace quillmere
