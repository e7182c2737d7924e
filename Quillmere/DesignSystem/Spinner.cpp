/*
 * Paints a ring with an arc whose angle a timer advances, each tick asking for a repaint; show and
 * hide events start and stop that timer.
 */
#include "DesignSystem/Spinner.h"

#include <QPainter>
#include <QTimer>

#include "DesignSystem/Theme.h"

namespace quillmere {

Spinner::Spinner(QWidget* parent, int size) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(size, size);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Twelve ticks of 50 ms make a turn of 600 ms, and angle_ stays within 0 to 330.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

bool Spinner::isTurning() const { return timer_->isActive(); }

void Spinner::showEvent(QShowEvent*) { timer_->start(); }

void Spinner::hideEvent(QHideEvent*) { timer_->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double pen = width() >= 24 ? 3 : 2;
    const QRectF ring = QRectF(rect()).adjusted(pen * 0.75, pen * 0.75, -pen * 0.75, -pen * 0.75);
    const bool dark = Theme::shared().isDark();
    p.setPen(QPen(Theme::withAlpha(Theme::primary(dark), 0.12), pen));
    p.drawEllipse(ring);
    p.setPen(QPen(Theme::secondary(dark), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus turns the arc
    // clockwise.
    p.drawArc(ring, -angle_ * 16, 100 * 16);
}

} // namespace quillmere

#include "moc_Spinner.cpp"
