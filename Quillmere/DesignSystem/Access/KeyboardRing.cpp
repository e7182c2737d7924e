/*
 * Draws a rounded outline over another widget while that widget holds a focus the keyboard
 * brought. The outline is a child of the host and lets the mouse through. An event filter on the
 * target and on its ancestors below the host drives it: the target's focus and hide events switch
 * it, and a move or resize of one of them places it again.
 */
#include "DesignSystem/Access/KeyboardRing.h"

#include <algorithm>

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Theme.h"

namespace quillmere::KeyboardRing {

namespace {

class Ring : public QWidget {
public:
    Ring(QWidget* target, Look look, QWidget* host) : QWidget(host), target_(target), look_(look) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        // The widget moves when any widget between it and the host moves.
        for (QWidget* w = target; w && w != host; w = w->parentWidget()) w->installEventFilter(this);
        // The host owns the ring, so the target's end has to remove it. Until that deferred delete
        // runs, target_ is null and eventFilter does nothing.
        connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!target_) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == target_ && isKeyboardReason(static_cast<QFocusEvent*>(event)->reason())) {
                place();
                raise();
                show();
            }
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == target_) hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible()) place();
            break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::focusEdge(Theme::darkFor(this)), 2));
        p.setBrush(Qt::NoBrush);
        // Half of the pen's width of 2 falls on each side of the path, so the path sits 1 inside
        // the edge to keep the stroke from being cut off.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // A wide ring 20 high leaves a box of 18, so a radius of 50 is cut to 9: a capsule.
        const double radius = std::min({look_.radius, box.height() / 2, box.width() / 2});
        p.drawRoundedRect(box, radius, radius);
    }

private:
    void place() {
        const QRect at(target_->mapTo(parentWidget(), QPoint(0, 0)), target_->size());
        setGeometry(at.marginsAdded(look_.outset));
    }

    QPointer<QWidget> target_;
    Look look_;
};

} // namespace

void attach(QWidget* widget, Look look, QWidget* host) {
    if (!host) host = widget->parentWidget();
    if (!host || !host->isAncestorOf(widget)) return;
    new Ring(widget, look, host);
}

} // namespace quillmere::KeyboardRing
