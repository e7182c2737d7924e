#include "MenuBar/PopoverParts.h"

#include <QMouseEvent>

namespace quillmere {

namespace {
// A click is a press and a release inside the widget, as with any button.
bool releasedInside(QWidget* w, QMouseEvent* e, bool& pressed) {
    const bool click = pressed && e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint());
    pressed = false;
    return click;
}
} // namespace

PressablePanel::PressablePanel(QWidget* parent) : GlassPanel(GlassShape::rounded(12), std::nullopt, true, parent) {
    setCursor(Qt::PointingHandCursor);
}

void PressablePanel::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void PressablePanel::mouseReleaseEvent(QMouseEvent* e) {
    if (releasedInside(this, e, pressed_)) emit clicked();
    e->accept();
}

PressableArea::PressableArea(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void PressableArea::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void PressableArea::mouseReleaseEvent(QMouseEvent* e) {
    if (releasedInside(this, e, pressed_)) emit clicked();
    e->accept();
}

} // namespace quillmere
