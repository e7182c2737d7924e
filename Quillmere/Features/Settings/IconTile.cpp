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
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = Theme::shared().color(hue_);
    QLinearGradient fill(0, 0, 0, kSize);
    fill.setColorAt(0, Theme::withAlpha(color, 0.85));
    fill.setColorAt(1, color);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, kSize, kSize), kRadius, kRadius);
    p.fillPath(shape, fill);
    const qreal dpr = devicePixelRatioF();
    const QPixmap glyph = Symbols::pixmap(symbol_, Qt::white, kSymbol, dpr);
    // Whole device pixels keep the symbol's edges crisp.
    const double at = std::round((kSize - kSymbol) / 2.0 * dpr) / dpr;
    p.drawPixmap(QPointF(at, at), glyph);
}

} // namespace quillmere

#include "moc_IconTile.cpp"
