/*
 * Keeps a copy of the values and draws them as a line scaled to the given rectangle. Each setter
 * returns early when nothing changed and otherwise schedules a repaint, and a theme change does
 * the same. The geometry is computed afresh at each paint, so a resize needs no extra step.
 */
#include "DesignSystem/Charts/Sparkline.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Charts/ChartScale.h"
#include "DesignSystem/Charts/LineMarks.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

Sparkline::Sparkline(Hue hue, std::optional<double> maxValue, bool filled, double lineWidth, QWidget* parent)
    : QWidget(parent), hue_(hue), maxValue_(maxValue), filled_(filled), lineWidth_(lineWidth) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // qOverload<>() picks the update() without arguments; with `this` as receiver, the connection
    // ends with the widget.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Sparkline::setValues(std::span<const double> values) {
    // Given both end iterators, std::equal also compares the lengths, so an added or dropped value
    // counts as a change.
    if (std::equal(values.begin(), values.end(), values_.begin(), values_.end())) return;
    values_.assign(values.begin(), values.end());
    update();
}

void Sparkline::setMaxValue(std::optional<double> maxValue) {
    if (maxValue == maxValue_) return;
    maxValue_ = maxValue;
    update();
}

void Sparkline::setHue(Hue hue) {
    if (hue == hue_) return;
    hue_ = hue;
    update();
}

void Sparkline::paint(QPainter& p, const QRectF& rect) const {
    const auto points = ChartScale::sparkline(values_, maxValue_, rect.width(), rect.height());
    if (points.empty()) return;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& pt : points) line << QPointF(rect.left() + pt.x, rect.top() + pt.y);
    const QColor color = Theme::mark(hue_, Theme::darkFor(this));
    // Saved and restored because the painter may be the caller's, and the fill and stroke leave
    // their own pen and brush set.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (filled_) fillUnder(p, line, rect.top(), rect.bottom(), color, 0.32, 0);
    strokeLine(p, line, color, lineWidth_);
    p.restore();
}

void Sparkline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()));
}

} // namespace quillmere

#include "moc_Sparkline.cpp"
