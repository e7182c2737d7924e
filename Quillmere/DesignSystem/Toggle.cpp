#include "DesignSystem/Toggle.h"

#include <QFocusEvent>
#include <QPainter>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr int kWidth = 34;
constexpr int kTrackHeight = 20;
constexpr int kKnobInset = 2;
// A switch is heard as what it is closest to on this desktop's screen readers: a tick box whose
// state, on or off, is a state rather than words.
class ToggleAccessible : public AccessibleControl {
public:
    explicit ToggleAccessible(Toggle* toggle) : AccessibleControl(toggle, QAccessible::CheckBox) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<Toggle*>(widget())->isChecked();
        return s;
    }

protected:
    void press() override { static_cast<Toggle*>(widget())->click(); }
};

} // namespace

Toggle::Toggle(QWidget* parent) : QAbstractButton(parent) {
    Accessibility::hearAs<Toggle, ToggleAccessible>();
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Switch")); // until the page names what it switches
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Two pixels around the track hold the focus ring.
QSize Toggle::sizeHint() const { return {kWidth + 4, kTrackHeight + 4}; }

bool Toggle::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void Toggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF track = QRectF(2, (height() - kTrackHeight) / 2.0, kWidth, kTrackHeight).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = track.height() / 2;
    p.setPen(Qt::NoPen);
    // Off is a grey deep enough to be seen as a switch, not a faint groove.
    p.setBrush(isChecked() ? Theme::controlOn(dark) : Theme::controlEdge(dark));
    p.drawRoundedRect(track, r, r);
    const double knob = track.height() - 2 * kKnobInset;
    const double x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    const QRectF knobRect(x, track.top() + kKnobInset, knob, knob);
    p.setBrush(QColor(0, 0, 0, 40)); // a soft edge, so the white knob shows on a light track
    p.drawEllipse(knobRect.adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knobRect);
    if (hasFocus() && keyboardFocus_) {
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::focusEdge(dark), 2));
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), r + 1, r + 1);
    }
}

void Toggle::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = showsRing(event->reason(), keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

} // namespace quillmere

#include "moc_Toggle.cpp"
