/*
 * Draws the pulse mark from fractions of its size and sets it beside two lines of text in the
 * lockup. A repaint passes the widget's rectangle to the static painter, which fills the shape and
 * then strokes the path built from the fractional corners. The lockup sets the mark's private
 * round flag once it is made, and the flag is read at each paint.
 */
#include "DesignSystem/Logo.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

LogoMark::LogoMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize LogoMark::sizeHint() const { return {qRound(size_), qRound(size_)}; }

// Each corner is scaled into `rect` and then offset: in a 22.8 px square at (7.6, 7.6), the peak
// (0.40, 0.20) lands at (16.72, 12.16).
QPainterPath LogoMark::pulse(const QRectF& rect) {
    QPainterPath path;
    for (size_t i = 0; i < kPulse.size(); ++i) {
        const QPointF p(rect.left() + kPulse[i].x() * rect.width(), rect.top() + kPulse[i].y() * rect.height());
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    return path;
}

void LogoMark::paint(QPainter& painter, const QRectF& rect, bool round) {
    // The largest centred square is used, so a 60 by 40 rectangle gets a 40 px mark starting 10 px
    // in.
    const double size = std::min(rect.width(), rect.height());
    const QRectF square(rect.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(square, cornerRadius(size), cornerRadius(size));
    if (round) {
        QPainterPath circle;
        circle.addEllipse(square);
        // The clip stays on for the fill and the stroke alike, until the restore below also gives
        // the caller back its pen and brush.
        painter.setClipPath(circle);
    }
    // Both stops of the brand gradient are the brand colour, so it is a flat fill.
    painter.fillPath(outline, Theme::brand());
    QPen pen(Qt::white, strokeWidth(size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // At 38 px the inset is 7.6 and the pen 2.85 wide, which leaves the line a 22.8 px square.
    const double in = inset(size);
    painter.drawPath(pulse(square.adjusted(in, in, -in, -in)));
    painter.restore();
}

void LogoMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), round_);
}

LogoLockup::LogoLockup(QWidget* parent) : QWidget(parent) {
    Accessibility::combine(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* mark = new LogoMark(38, this);
    mark->round_ = true;
    row->addWidget(mark, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    column->addWidget(new Label(QStringLiteral("Quillmere"), Theme::systemFont(14, QFont::DemiBold), Foreground::primary, this));
    column->addWidget(new Label(QStringLiteral("System Monitor"), Theme::systemFont(12), Foreground::secondary, this));
    row->addLayout(column);
    row->addStretch(1);
    setAccessibleName(QStringLiteral("Quillmere"));
}

} // namespace quillmere

#include "moc_Logo.cpp"
