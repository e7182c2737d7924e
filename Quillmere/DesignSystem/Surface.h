#pragma once

#include <optional>

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QWidget>

namespace quillmere {

// The outline of a glass surface: a rounded rectangle or a capsule.
struct GlassShape {
    bool capsule = false;
    double radius = 16; // ignored for a capsule

    static GlassShape rounded(double radius) { return {.capsule = false, .radius = radius}; }
    static GlassShape pill() { return {.capsule = true}; }
    QPainterPath path(const QRectF& rect, double inset = 0) const;
};

// The glass look cards, tiles, rows and settings groups stand on.
namespace Glass {
// White wash: dark 0.07 (0.10 hovered), light 0.90 (0.95 hovered).
double fillOpacity(bool dark, bool hovered);
// Inner border in the primary colour: 0.12 dark, 0.09 light.
double borderOpacity(bool dark);
inline constexpr double kTintOpacity = 0.12;
inline constexpr double kBorderWidth = 0.75;
void paint(QPainter& painter, const QRectF& rect, const GlassShape& shape, const std::optional<QColor>& tint,
           bool hovered, bool dark);
} // namespace Glass

// A container that paints the glass surface behind its children. Hover changes the fill only when
// the surface is interactive.
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    explicit GlassPanel(GlassShape shape = GlassShape::rounded(16), std::optional<QColor> tint = std::nullopt,
                        bool interactive = false, QWidget* parent = nullptr);

    void setTint(std::optional<QColor> tint);
    bool isHovered() const { return hovered_; }
    bool isInteractive() const { return interactive_; }
    void setInteractive(bool interactive);
    // For an owner that tracks the pointer over a larger area than the panel (a whole card): the
    // panel then ignores its own enter and leave, and the owner calls setHovered.
    void setHoverTrackedByParent(bool tracked) { trackedByParent_ = tracked; }
    void setHovered(bool hovered);
    const GlassShape& shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    GlassShape shape_;
    std::optional<QColor> tint_;
    bool interactive_ = false;
    bool hovered_ = false;
    bool trackedByParent_ = false;
};

// A flat wash of the primary colour in a shape, for rows inside cards and popups and for small
// pills, with an optional edge.
class WashPanel : public QWidget {
    Q_OBJECT
public:
    WashPanel(GlassShape shape, double opacity, QWidget* parent = nullptr);
    // The edge sits inside the shape, half a pixel in.
    static void paint(QPainter& painter, const QRectF& rect, const GlassShape& shape, double opacity, bool dark,
                      const QPen& edge = QPen(Qt::NoPen));

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassShape shape_;
    double opacity_;
};

// The faint wash behind every page: the window colour with the primary colour over it at 0.02 (dark)
// or 0.025 (light).
namespace AmbientBackdrop {
void paint(QPainter& painter, const QRectF& rect, bool dark, const QColor& window);
// The wash over the window colour, as one opaque colour: one fill instead of a blend per pixel.
QColor color(bool dark, const QColor& window);
} // namespace AmbientBackdrop

// The sidebar's surface. Linux has no vibrancy behind windows, so it is a flat translucent fill
// over the window colour.
namespace SidebarMaterial {
QColor fill(bool dark);
void paint(QPainter& painter, const QRectF& rect, bool dark, const QColor& window);
} // namespace SidebarMaterial

} // namespace quillmere
