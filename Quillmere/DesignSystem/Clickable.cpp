#include "DesignSystem/Clickable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quillmere {

Clickable* Clickable::attach(QWidget* widget, Hit hit) { return new Clickable(widget, std::move(hit)); }

Clickable::Clickable(QWidget* widget, Hit hit) : QObject(widget), widget_(widget), hit_(std::move(hit)) {
    widget->installEventFilter(this);
    setEnabled(true);
}

void Clickable::setEnabled(bool enabled) {
    widget_->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    widget_->setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
}

bool Clickable::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return true;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF at = e->position();
        const bool inside = hit_ ? hit_(at) : QRectF(widget_->rect()).contains(at);
        const bool click = pressed_ && e->button() == Qt::LeftButton && inside;
        pressed_ = false;
        // Last: a receiver may close or replace the widget.
        if (click) emit clicked();
        return true;
    }
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: emit clicked(); return true;
        default: return false;
        }
    case QEvent::FocusIn:
    case QEvent::FocusOut: widget_->update(); return false;
    default: return false;
    }
}

} // namespace quillmere

#include "moc_Clickable.cpp"
