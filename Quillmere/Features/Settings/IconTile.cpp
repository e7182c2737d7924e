/*
 * Paints a settings row's icon: a rounded square with a slight vertical gradient and a white
 * symbol in its middle. The colour is worked out at each paint from the hue and the current theme,
 * so a theme change needs no more than a repaint.
 */
#include "Features/Settings/IconTile.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr double kRadius = 7;
constexpr int kSymbol = 15;
} // namespace

IconTile::IconTile(std::string symbol, Hue hue, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)), hue_(hue) {
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    // The empty overload list picks the update that takes no arguments out of several.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// The light hues (yellow, mint, orange) are deepened until the white symbol reads at 3:1.
QColor IconTile::fill(Hue hue, bool dark) {
    // Each step divides the brightness by 1.04. The loop ends, because contrast with white rises
    // as the colour nears black.
    QColor color = Theme::color(hue, dark);
    while (Theme::contrast(Qt::white, color) < 3.0) color = color.darker(104);
    return color;
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = fill(hue_, Theme::darkFor(this));
    QLinearGradient gradient(0, 0, 0, kSize);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color.darker(110));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, kSize, kSize), kRadius, kRadius);
    p.fillPath(shape, gradient);
    const qreal dpr = devicePixelRatioF();
    const QPixmap glyph = Symbols::pixmap(symbol_, Qt::white, kSymbol, dpr);
    // Whole device pixels keep the symbol's edges crisp.
    const double at = std::round((kSize - kSymbol) / 2.0 * dpr) / dpr;
    // The offset is 6.5 before rounding. At scale 1 it becomes 7; at scale 2 it is 13 device
    // pixels and stays 6.5.
    p.drawPixmap(QPointF(at, at), glyph);
}

} // namespace quillmere

#include "moc_IconTile.cpp"
