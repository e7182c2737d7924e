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
GlassTile glassTile(const QString& key, QSize size, double radius, const std::optional<QColor>& tint, bool hovered,
                    bool dark, double dpr) {
    static QHash<QString, GlassTile> tiles;
    if (const auto found = tiles.constFind(key); found != tiles.constEnd()) return *found;
    if (tiles.size() >= 64) tiles.clear(); // looks come and go with hover, scheme and tint
    QPixmap tile(QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr)));
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter layer(&tile);
    Glass::paint(layer, QRectF(QPointF(), size), GlassShape::rounded(radius), tint, hovered, dark);
    layer.end();
    const GlassTile made{tile, tile.toImage().pixelColor(tile.width() / 2, tile.height() / 2)};
    tiles.insert(key, made);
    return made;
}

// Where one axis of a panel is cut: at most three spans (margin, stretched middle, margin), in
// the panel's points and in the tile's pixels. An axis too short to stretch is one span, taken
// from a tile as long as the panel.
struct AxisSpans {
    int count = 0;
    double target[4]{};
    double source[4]{};
};

AxisSpans axisSpans(int length, int margin, double dpr) {
    const int side = 2 * margin + 1;
    if (length < side) return {.count = 1, .target = {0, double(length)}, .source = {0, length * dpr}};
    const double m = margin;
    return {.count = 3,
            .target = {0, m, length - m, double(length)},
            .source = {0, m * dpr, (m + 1) * dpr, side * dpr}};
}

} // namespace

void GlassPanel::paintEvent(QPaintEvent*) {
    const bool dark = Theme::darkFor(this);
    QPainter painter(this);
    const auto dpr = PaintTarget::rasterRatio(painter);
    // A vector target, or a fractional pixel ratio where the seams of the tile would show, gets
    // the outline drawn whole.
    if (!dpr || *dpr != std::floor(*dpr)) {
        Glass::paint(painter, rect(), shape_, tint_, hovered_, dark);
        return;
    }
    // Corners and edges come from a small tile of the surface's own look, its middle row and
    // column stretched, since a bitmap of every whole panel costs megabytes. The edges are uniform
    // along their length, so stretching them is exact on whole pixels. An axis too short for the
    // tile (a pill's height) is taken whole from a tile of that length.
    const double radius = shape_.capsule ? std::min(width(), height()) / 2.0 : shape_.radius;
    const int margin = qCeil(radius) + 1;
    const AxisSpans columns = axisSpans(width(), margin, *dpr);
    const AxisSpans rows = axisSpans(height(), margin, *dpr);
    const QSize tileSize(columns.count == 3 ? 2 * margin + 1 : width(), rows.count == 3 ? 2 * margin + 1 : height());
    const QString key = QStringLiteral("%1x%2r%3@%4|%5%6|%7")
                            .arg(tileSize.width()).arg(tileSize.height()).arg(radius).arg(*dpr).arg(dark)
                            .arg(hovered_).arg(tint_ ? tint_->rgba() : 0u);
    const GlassTile tile = glassTile(key, tileSize, radius, tint_, hovered_, dark, *dpr);
    for (int row = 0; row < rows.count; ++row) {
        for (int column = 0; column < columns.count; ++column) {
            const QRectF target(columns.target[column], rows.target[row],
                                columns.target[column + 1] - columns.target[column],
                                rows.target[row + 1] - rows.target[row]);
            if (rows.count == 3 && columns.count == 3 && row == 1 && column == 1) {
                painter.fillRect(target, tile.middle); // a plain fill blends faster than a stretched bitmap
                continue;
            }
            painter.drawPixmap(target, tile.pixmap,
                               QRectF(columns.source[column], rows.source[row],
                                      columns.source[column + 1] - columns.source[column],
                                      rows.source[row + 1] - rows.source[row]));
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

#include "moc_Surface.cpp"
