/*
 * Paints a strip one pixel high, as wide as its layout allows, in the theme's primary colour at an
 * alpha of 0.1.
 */
#include "DesignSystem/Divider.h"

#include <QPainter>

#include "DesignSystem/Theme.h"

namespace quillmere {

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::withAlpha(Theme::primary(Theme::shared().isDark()), 0.1));
}

} // namespace quillmere

#include "moc_Divider.cpp"
