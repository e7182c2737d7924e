#include "Features/Sound/VolumeSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

#include "DesignSystem/Bars.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kHeight = 22;
constexpr double kTrack = 4;
constexpr int kKnob = 16;
constexpr int kHandle = kKnob + 2; // the knob and its soft edge

// The style's handle as wide as the knob drawn, so a press on the knob is a press on the handle
// and the knob's centre is where the style puts the value.
class KnobStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SliderLength || metric == PM_SliderControlThickness) return kHandle;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

VolumeSlider::VolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    auto* knobStyle = new KnobStyle;
    knobStyle->setParent(this);
    setStyle(knobStyle);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize VolumeSlider::sizeHint() const { return {180, kHeight}; }

QRect VolumeSlider::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void VolumeSlider::mousePressEvent(QMouseEvent* event) {
    const QRect handle = handleRect();
    if (event->button() == Qt::LeftButton && !handle.contains(event->position().toPoint())) {
        // Jump there first, so the style finds the handle under the pointer and starts a drag.
        const int span = width() - handle.width();
        const int x = static_cast<int>(event->position().x()) - handle.width() / 2;
        setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, invertedAppearance()));
    }
    QSlider::mousePressEvent(event);
}

void VolumeSlider::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = showsRing(event->reason(), keyboardFocus_);
    QSlider::focusInEvent(event);
}

void VolumeSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF handle = handleRect();
    const double middle = height() / 2.0;
    const double inset = handle.width() / 2.0;
    const QRectF track(inset, middle - kTrack / 2, width() - 2 * inset, kTrack);
    const double x = handle.center().x();
    // A bar's track and mark shade, so the level stands at 3:1 from what is left.
    UsageBar::paint(p, track, track.width() > 0 ? (x - track.left()) / track.width() : 0, Hues::accent, dark);

    p.setPen(Qt::NoPen);
    const QRectF knob(x - kKnob / 2, middle - kKnob / 2, kKnob, kKnob);
    p.setBrush(QColor(0, 0, 0, dark ? 90 : 45)); // a soft edge, so the white knob shows on a light card
    p.drawEllipse(knob.adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(isSliderDown() ? QColor(236, 236, 236) : QColor(Qt::white));
    p.drawEllipse(knob);
    if (hasFocus() && keyboardFocus_) {
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::focusEdge(dark), 2));
        p.drawEllipse(knob.adjusted(-2, -2, 2, 2));
    }
}

} // namespace quillmere

#include "moc_VolumeSlider.cpp"
