#include "DesignSystem/Surface.h"

#include <QEnterEvent>
#include <QHash>
#include <QPainter>
#include <QtMath>

#include "DesignSystem/PaintTarget.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

QPainterPath GlassShape::path(const QRectF& rect, double inset) const {
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    const double radius = capsule ? std::min(r.width(), r.height()) / 2 : std::max(0.0, this->radius - inset);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(r, radius, radius);
    return path;
}

double Glass::fillOpacity(bool dark, bool hovered) {
    if (dark) return hovered ? 0.10 : 0.07;
    return hovered ? 0.95 : 0.90;
}

double Glass::borderOpacity(bool dark) { return dark ? 0.12 : 0.09; }

void Glass::paint(QPainter& painter, const QRectF& rect, const GlassShape& shape, const std::optional<QColor>& tint,
                  bool hovered, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPainterPath fill = shape.path(rect);
    painter.setBrush(Theme::withAlpha(Qt::white, fillOpacity(dark, hovered)));
    painter.drawPath(fill);
    if (tint) {
        painter.setBrush(Theme::withAlpha(*tint, kTintOpacity));
        painter.drawPath(fill);
    }
    // The stroke sits inside the edge, so its centre line is half its width in.
    QPen pen(Theme::withAlpha(Theme::primary(dark), borderOpacity(dark)), kBorderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.path(rect, kBorderWidth / 2));
    painter.restore();
}

GlassPanel::GlassPanel(GlassShape shape, std::optional<QColor> tint, bool interactive, QWidget* parent)
    : QWidget(parent), shape_(shape), tint_(std::move(tint)), interactive_(interactive) {
    setAttribute(Qt::WA_Hover, interactive);
}

void GlassPanel::setTint(std::optional<QColor> tint) {
    if (tint == tint_) return;
    tint_ = std::move(tint);
    update();
}

namespace {

struct GlassTile {
    QPixmap pixmap;
    QColor middle; // the fill alone, where neither corner nor edge reaches
};

// The few surfaces on screen share a handful of small tiles, one per look.
GlassTile glassTile(const QString& key, int side, double radius, const std::optional<QColor>& tint, bool hovered,
                    bool dark, double dpr) {
    static QHash<QString, GlassTile> tiles;
    if (const auto found = tiles.constFind(key); found != tiles.constEnd()) return *found;
    if (tiles.size() >= 64) tiles.clear(); // looks come and go with hover, scheme and tint
    QPixmap tile(QSize(qCeil(side * dpr), qCeil(side * dpr)));
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter layer(&tile);
    Glass::paint(layer, QRectF(0, 0, side, side), GlassShape::rounded(radius), tint, hovered, dark);
    layer.end();
    const GlassTile made{tile, tile.toImage().pixelColor(tile.width() / 2, tile.height() / 2)};
    tiles.insert(key, made);
    return made;
}

} // namespace

void GlassPanel::paintEvent(QPaintEvent*) {
    const bool dark = Theme::darkFor(this);
    QPainter painter(this);
    const auto dpr = PaintTarget::rasterRatio(painter);
    const double radius = shape_.capsule ? std::min(width(), height()) / 2.0 : shape_.radius;
    // Corners and edges come from a tile of the surface's own look, its middle row and column
    // stretched, since a bitmap of every whole panel costs megabytes. The rows of the edges are uniform
    // along their length, so stretching them is exact on whole pixels; a fractional pixel ratio,
    // where the seams would show, or a vector target draws the outline itself.
    const int margin = qCeil(radius) + 1;
    const int side = 2 * margin + 1;
    if (!dpr || *dpr != std::floor(*dpr) || width() < side || height() < side) {
        Glass::paint(painter, rect(), shape_, tint_, hovered_, dark);
        return;
    }
    const QString key = QStringLiteral("%1@%2|%3%4|%5")
                            .arg(radius).arg(*dpr).arg(dark).arg(hovered_)
                            .arg(tint_ ? tint_->rgba() : 0u);
    const GlassTile tile = glassTile(key, side, radius, tint_, hovered_, dark, *dpr);
    // Three columns and rows each: the margin, the stretched middle, the margin. Source in the
    // tile's pixels, target in the panel's points.
    const double m = margin, px = *dpr;
    const double targetX[] = {0, m, width() - m, double(width())};
    const double targetY[] = {0, m, height() - m, double(height())};
    const double sourceAt[] = {0, m * px, (m + 1) * px, side * px};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(targetX[column], targetY[row], targetX[column + 1] - targetX[column],
                                targetY[row + 1] - targetY[row]);
            if (row == 1 && column == 1) {
                painter.fillRect(target, tile.middle); // a plain fill blends faster than a stretched bitmap
                continue;
            }
            painter.drawPixmap(target, tile.pixmap,
                               QRectF(sourceAt[column], sourceAt[row], sourceAt[column + 1] - sourceAt[column],
                                      sourceAt[row + 1] - sourceAt[row]));
        }
    }
}

void GlassPanel::enterEvent(QEnterEvent* event) {
    if (!trackedByParent_) setHovered(true);
    QWidget::enterEvent(event);
}

void GlassPanel::leaveEvent(QEvent* event) {
    if (!trackedByParent_) setHovered(false);
    QWidget::leaveEvent(event);
}

void GlassPanel::setInteractive(bool interactive) {
    interactive_ = interactive;
    setAttribute(Qt::WA_Hover, interactive);
    if (!interactive && hovered_) {
        hovered_ = false;
        update();
    }
}

void GlassPanel::setHovered(bool hovered) {
    if (!interactive_ || hovered == hovered_) return; // a plain surface never changes its fill
    hovered_ = hovered;
    update();
}

QColor AmbientBackdrop::color(bool dark, const QColor& window) {
    return Theme::over(Theme::withAlpha(Theme::primary(dark), dark ? 0.02 : 0.025), window);
}

void AmbientBackdrop::paint(QPainter& painter, const QRectF& rect, bool dark, const QColor& window) {
    painter.fillRect(rect, color(dark, window));
}

WashPanel::WashPanel(GlassShape shape, double opacity, QWidget* parent)
    : QWidget(parent), shape_(shape), opacity_(opacity) {
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WashPanel::paint(QPainter& painter, const QRectF& rect, const GlassShape& shape, double opacity, bool dark,
                      const QPen& edge) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Theme::withAlpha(Theme::primary(dark), opacity));
    painter.setPen(edge);
    painter.drawPath(shape.path(rect, edge.style() == Qt::NoPen ? 0 : edge.widthF() / 2));
    painter.restore();
}

void WashPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), shape_, opacity_, Theme::shared().isDark());
}

QColor SidebarMaterial::fill(bool dark) { return dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 10); }

void SidebarMaterial::paint(QPainter& painter, const QRectF& rect, bool dark, const QColor& window) {
    painter.fillRect(rect, window);
    painter.fillRect(rect, fill(dark));
}

} // namespace quillmere
