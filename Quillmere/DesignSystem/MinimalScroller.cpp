/*
 * Gives a scroll area's two bars a thin knob that is painted only while the area is in use. An
 * adjuster attached to the area listens for the pointer and for scrolling, and keeps one active
 * state. It copies that state into a dynamic property on both bars, which the style object shared
 * by all adjusted bars reads when it paints. A single-shot timer ends the state after scrolling
 * stops or the pointer leaves.
 */
#include "DesignSystem/MinimalScroller.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>

#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kExtent = 10;
constexpr int kKnob = 6;
constexpr int kMinimumKnob = 28;
constexpr auto kActiveProperty = "quillmereScrollerActive";

class SlimScrollBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) return kExtent;
        if (metric == PM_ScrollBarSliderMin) return kMinimumKnob;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
        if (hint == SH_ScrollBar_ContextMenu) return 0;
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRect groove = bar->rect;
        const int length = horizontal ? groove.width() : groove.height();
        const int range = bar->maximum - bar->minimum;
        // The knob takes the page's share of the whole: a 300 px groove with page step 100 and
        // range 900 gives 300 * 100 / 1000 = 30. The product is 64-bit so that large page steps
        // cannot overflow it.
        int knob = range > 0 ? static_cast<int>(static_cast<qint64>(length) * bar->pageStep / (range + bar->pageStep)) : length;
        // With range 2900 the share would be 10, so it is raised to 28. std::clamp needs its lower
        // bound not above the upper, hence the inner min: a 20 px groove gets a 20 px knob.
        knob = std::clamp(knob, std::min(kMinimumKnob, length), length);
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - knob, bar->upsideDown);
        const QRect slider = horizontal ? QRect(groove.left() + start, groove.top(), knob, groove.height())
                                        : QRect(groove.left(), groove.top() + start, groove.width(), knob);
        switch (sub) {
        case SC_ScrollBarGroove: return groove;
        case SC_ScrollBarSlider: return slider;
        case SC_ScrollBarSubPage:
            return horizontal ? QRect(groove.left(), groove.top(), slider.left() - groove.left(), groove.height())
                              : QRect(groove.left(), groove.top(), groove.width(), slider.top() - groove.top());
        case SC_ScrollBarAddPage:
            // QRect::right() is the last pixel inside, hence the + 1: with a groove of 0 to 299
            // and a slider of 50 to 79, this starts at 80 and is 220 wide.
            return horizontal ? QRect(slider.right() + 1, groove.top(), groove.right() - slider.right(), groove.height())
                              : QRect(groove.left(), slider.bottom() + 1, groove.width(), groove.bottom() - slider.bottom());
        default: return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar || bar->maximum <= bar->minimum) return;
        const bool active = widget && widget->property(kActiveProperty).toBool();
        const bool pressed = bar->activeSubControls & SC_ScrollBarSlider && bar->state & State_Sunken;
        if (!active && !pressed) return; // resting: nothing drawn
        const bool dark = Theme::shared().isDark();
        QRectF knob = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // A 10 px bar leaves (10 - 6) / 2 = 2 px on either side of the knob; its ends are drawn 2
        // px in too.
        if (bar->orientation == Qt::Horizontal) knob = knob.adjusted(2, (knob.height() - kKnob) / 2.0, -2, -(knob.height() - kKnob) / 2.0);
        else knob = knob.adjusted((knob.width() - kKnob) / 2.0, 2, -(knob.width() - kKnob) / 2.0, -2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::withAlpha(Theme::primary(dark), pressed ? 0.5 : 0.32));
        painter->drawRoundedRect(knob, kKnob / 2.0, kKnob / 2.0);
        painter->restore();
    }
};

// QWidget::setStyle() takes no ownership, so one instance can serve every bar. The application
// object must exist at the first call.
QStyle* slimStyle() {
    static SlimScrollBarStyle* style = [] {
        auto* s = new SlimScrollBarStyle();
        s->setParent(qApp); // removed with the application, after every scroll bar
        return s;
    }();
    return style;
}

} // namespace

MinimalScroller* MinimalScroller::apply(QAbstractScrollArea* area) {
    if (!area) return nullptr;
    // A second call returns the first adjuster, so filters and connections are not doubled. A
    // nested scroll area's adjuster is not a direct child and is not mistaken for this one.
    if (auto* existing = area->findChild<MinimalScroller*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new MinimalScroller(area);
}

MinimalScroller::MinimalScroller(QAbstractScrollArea* area) : QObject(area), area_(area), idle_(new QTimer(this)) {
    idle_->setSingleShot(true);
    idle_->setInterval(1200);
    // The pointer may still be inside when the time is up; then the knob stays.
    connect(idle_, &QTimer::timeout, this, [this] { setActive(hovered_); });
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        bar->setStyle(slimStyle());
        // The style leaves pixels unpainted, so Qt has to draw what lies behind the bar first.
        bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, &MinimalScroller::wake);
        connect(bar, &QScrollBar::rangeChanged, this, [bar] { bar->update(); });
    }
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

// Enter counts from the area, its viewport or either bar, but Leave only from the area: moving
// from the viewport onto a bar leaves the viewport while still inside the area.
bool MinimalScroller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        hovered_ = true;
        setActive(true);
    } else if (event->type() == QEvent::Leave && watched == area_) {
        hovered_ = false;
        idle_->start();
    }
    return QObject::eventFilter(watched, event);
}

void MinimalScroller::wake() {
    setActive(true);
    // Starting a running timer restarts it: scrolls at 0 and 500 ms let it fire at 1700 ms.
    idle_->start();
}

void MinimalScroller::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    for (QScrollBar* bar : {area_->verticalScrollBar(), area_->horizontalScrollBar()}) {
        bar->setProperty(kActiveProperty, active);
        bar->update();
    }
}

} // namespace quillmere

#include "moc_MinimalScroller.cpp"
