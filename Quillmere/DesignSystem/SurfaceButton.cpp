#include "DesignSystem/SurfaceButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "DesignSystem/Theme.h"

namespace quillmere {

SurfaceButton::SurfaceButton(GlassShape shape, std::optional<QColor> tint, QWidget* parent)
    : GlassPanel(shape, std::move(tint), true, parent), shape_(shape) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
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
        painter.setRenderHint(QPainter::Antialiasing);
        // Hover deepens the wash a little, as glass brightens.
        const double opacity = *wash_ * (isHovered() ? 1.8 : 1.0);
        painter.fillPath(shape_.path(rect()), Theme::withAlpha(Theme::primary(dark), opacity));
    } else {
        GlassPanel::paintEvent(event);
    }
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::shared().color(Hues::accent), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape_.path(rect(), 1));
}

void SurfaceButton::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void SurfaceButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && shape_.path(rect()).contains(event->position());
    pressed_ = false;
    event->accept();
    // Last: a receiver may close or replace this button.
    if (click) emit clicked();
}

void SurfaceButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: emit clicked(); return;
    default: GlassPanel::keyPressEvent(event);
    }
}

void SurfaceButton::focusInEvent(QFocusEvent* event) {
    GlassPanel::focusInEvent(event);
    update();
}

void SurfaceButton::focusOutEvent(QFocusEvent* event) {
    GlassPanel::focusOutEvent(event);
    update();
}

} // namespace quillmere
