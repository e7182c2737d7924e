/*
 * Turns left-button presses and releases on a widget into a clicked signal through an event
 * filter, which is owned by that widget.
 */
#include "MenuBar/PopoverParts.h"

#include <QMouseEvent>
#include <QWidget>

namespace quillmere {

ClickArea::ClickArea(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->setCursor(Qt::PointingHandCursor);
    widget->installEventFilter(this);
}

bool ClickArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Press inside and release outside is no click. pressed_ is cleared before the signal, and
        // no member is touched after it.
        const bool click = pressed_ && e->button() == Qt::LeftButton && widget_->rect().contains(e->position().toPoint());
        pressed_ = false;
        if (click) emit clicked();
        return true;
    }
    return false;
}

} // namespace quillmere
