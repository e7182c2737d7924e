/*
 * Turns a glass panel into a button: a Clickable, given the outline as its hit test, has its
 * clicked signal passed on as the button's own. Painting uses the wash if washed() stored an
 * opacity, else the base class's glass, and adds the focus ring last.
 */
#include "DesignSystem/SurfaceButton.h"

#include <QPainter>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

SurfaceButton::SurfaceButton(GlassShape shape, std::optional<QColor> tint, QWidget* parent)
    : GlassPanel(shape, std::move(tint), true, parent) {
    auto* click = Clickable::attach(this, [this](const QPointF& at) { return this->shape().path(rect()).contains(at); });
    connect(click, &Clickable::clicked, this, &SurfaceButton::clicked);
}

SurfaceButton* SurfaceButton::washed(double radius, double opacity, QWidget* parent) {
    auto* button = new SurfaceButton(GlassShape::rounded(radius), std::nullopt, parent);
    button->wash_ = opacity;
    return button;
}

void SurfaceButton::paintEvent(QPaintEvent* event) {
    const bool dark = Theme::shared().isDark();
    if (wash_) {
        QPainter painter(this);
        // Hover deepens the wash a little, as glass brightens.
        WashPanel::paint(painter, rect(), shape(), *wash_ * (isHovered() ? 1.8 : 1.0), dark);
    } else {
        GlassPanel::paintEvent(event);
    }
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::focusEdge(dark), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide on a path inset by 1 puts the ring's outer edge on the widget's border, where
    // it isn't clipped.
    painter.drawPath(shape().path(rect(), 1));
}

} // namespace quillmere

#include "moc_SurfaceButton.cpp"
