#include "DesignSystem/SegmentedControl.h"

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/ControlEdge.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kHeight = 26;
constexpr int kInset = 2; // between the track and the raised segment
constexpr int kPadX = 12;
constexpr double kRadius = 7;

} // namespace

SegmentedControl::SegmentedControl(std::vector<QString> titles, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)) {
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(TextStyle::callout, QFont::Medium));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Segmented control"));
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedControl::setCurrent(int index) {
    if (index < -1 || index >= count()) index = -1;
    if (index == current_) return;
    current_ = index;
    setAccessibleDescription(current_ >= 0 ? title(current_) : QString());
    update();
}

QRect SegmentedControl::segmentRect(int index) const {
    if (count() == 0) return {};
    // Equal widths, so the raised segment does not jump in size from one choice to the next.
    const int inner = width() - 2 * kInset;
    const int left = kInset + inner * index / count();
    const int right = kInset + inner * (index + 1) / count();
    return {left, kInset, right - left, height() - 2 * kInset};
}

int SegmentedControl::segmentAt(const QPoint& point) const {
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).adjusted(0, -kInset, 0, kInset).contains(point)) return i;
    return -1;
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& t : titles_) widest = std::max(widest, fm.horizontalAdvance(t));
    return {count() * (widest + 2 * kPadX) + 2 * kInset, kHeight};
}

QSize SegmentedControl::minimumSizeHint() const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& t : titles_) widest = std::max(widest, fm.horizontalAdvance(t));
    return {count() * (widest + 8) + 2 * kInset, kHeight};
}

void SegmentedControl::choose(int index) {
    if (index < 0 || index >= count()) return;
    const bool changed = index != current_;
    setCurrent(index);
    if (changed) emit chosen(index);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    // The track's edge sets the control apart from its card; its faint fill alone does not.
    const QPainterPath track = controlOutline(rect(), kRadius);
    p.fillPath(track, Theme::withAlpha(Theme::primary(dark), 0.09));
    p.strokePath(track, QPen(Theme::controlEdge(dark), 1));
    for (int i = 0; i < count(); ++i) {
        const QRectF r = segmentRect(i);
        QPainterPath segment;
        segment.addRoundedRect(r, kRadius - kInset, kRadius - kInset);
        if (i == current_) {
            p.fillPath(segment, Theme::raisedFill(dark));
            p.strokePath(segment, QPen(Theme::withAlpha(Theme::primary(dark), dark ? 0.10 : 0.08), 0.75));
        } else if (i == hovered_) {
            p.fillPath(segment, Theme::withAlpha(Theme::primary(dark), 0.05));
        }
        p.setPen(i == current_ ? Theme::primary(dark) : Theme::secondary(dark));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(titles_[static_cast<size_t>(i)], Qt::ElideRight, static_cast<int>(r.width()) - 4));
    }
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(Theme::focusEdge(dark), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 0.5, kRadius - 0.5);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    const int at = segmentAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at >= 0 && at == pressed_) choose(at);
    pressed_ = -1;
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* event) {
    const int at = segmentAt(event->position().toPoint());
    if (at == hovered_) return;
    hovered_ = at;
    update();
}

void SegmentedControl::leaveEvent(QEvent* event) {
    hovered_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: choose(std::max(0, current_ - 1)); break;
    case Qt::Key_Right: choose(std::min(count() - 1, current_ + 1)); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void SegmentedControl::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = isKeyboardReason(event->reason());
    update();
    QWidget::focusInEvent(event);
}

void SegmentedControl::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

} // namespace quillmere

#include "moc_SegmentedControl.cpp"
