#include "DesignSystem/IconChip.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

IconChip::IconChip(std::string symbol, Hue hue, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), hue_(hue), size_(size) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void IconChip::setSymbol(std::string symbol, Hue hue) {
    if (symbol == symbol_ && hue == hue_) return;
    symbol_ = std::move(symbol);
    hue_ = hue;
    update();
}

int IconChip::symbolSize(double size) { return static_cast<int>(std::lround(size * 0.53)); }

QSize IconChip::sizeHint() const {
    const int edge = static_cast<int>(std::ceil(size_));
    return {edge, edge};
}

void IconChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QColor color = Theme::color(hue_, dark);
    const QRectF box(0, 0, size_, size_);
    const double r = cornerRadius(size_);
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    // A white chip would glare on dark surfaces: there the tint stands on a dark base. No deeper
    // wash than the theme's heaviest, so the symbol's shade reads on it.
    painter.fillPath(shape, dark ? QColor(0x2c, 0x2c, 0x2e) : QColor(Qt::white));
    painter.fillPath(shape, Theme::withAlpha(color, dark ? Theme::kWashOpacity : 0.14));
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), r - 0.25, r - 0.25);
    painter.setPen(QPen(Theme::withAlpha(color, 0.28), 0.5));
    painter.drawPath(edge);
    const int s = symbolSize(size_);
    const QPixmap glyph = Symbols::pixmap(symbol_, Theme::figure(hue_, dark), s, devicePixelRatioF());
    const QPointF origin((size_ - s) / 2.0, (size_ - s) / 2.0);
    // Whole device pixels keep the icon's edges crisp.
    const qreal dpr = devicePixelRatioF();
    painter.drawPixmap(QPointF(std::round(origin.x() * dpr) / dpr, std::round(origin.y() * dpr) / dpr), glyph);
}

} // namespace quillmere

#include "moc_IconChip.cpp"
