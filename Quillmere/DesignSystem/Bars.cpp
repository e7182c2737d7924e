/*
 * Draws two kinds of horizontal bar: a capsule filled to one fraction, and a row of segments
 * sharing a total. The arithmetic sits in static functions that need no widget, and the capsule's
 * painting is static too, so other painters can draw the same bar. Setters return early when
 * nothing changed and otherwise ask for a repaint. The single bar also writes its percentage as
 * its accessible description, which its accessible interface reads back as the value's text.
 */
#include "DesignSystem/Bars.h"

#include <algorithm>
#include <cmath>

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Utilities/Formatters.h"

namespace quillmere {

namespace {

// A bar is heard as a progress bar whose value is its share in percent ("46%").
class UsageBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UsageBarAccessible(UsageBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}
    // A bar for which isFolded() holds is reported as invalid, so that it is not offered as an
    // element of its own.
    bool isValid() const override { return QAccessibleWidget::isValid() && !Accessibility::isFolded(widget()); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast has to come before the conversion to void*: the value interface is a second
        // base, whose address differs from that of the object's first.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        // The text setFraction() wrote, so a reader hears the percentage as formatted there.
        if (t == QAccessible::Value) return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override {
        const double f = static_cast<UsageBar*>(widget())->fraction();
        // 0.46 gives 46 and 1.3 gives 100; NaN and infinity give 0, in step with the empty bar
        // fillWidth() yields for them.
        return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) * 100 : 0.0;
    }
    // A bar only shows its value, so a request from assistive technology to set it does nothing.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }
};

} // namespace

UsageBar::UsageBar(double fraction, Hue hue, int height, QWidget* parent) : QWidget(parent), hue_(hue) {
    Accessibility::hearAs<UsageBar, UsageBarAccessible>();
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // With the member's default of 0, a bar created at 0 would return early from setFraction() and
    // never get its description.
    fraction_ = -1; // forces the first update
    setFraction(fraction);
}

double UsageBar::fillWidth(double fraction, double width) {
    // The test for finite values comes first, as NaN would pass the comparison with 0. Infinity
    // counts as no value and fills nothing, not the whole bar.
    if (!std::isfinite(fraction) || fraction <= 0) return 0;
    // In a bar 120 wide, 0.25 fills 30 and 1.5 fills all 120.
    return width * std::min(fraction, 1.0);
}

void UsageBar::setFraction(double fraction) {
    // NaN equals nothing, itself included, so setting it again always goes through to the repaint.
    if (fraction == fraction_) return;
    fraction_ = fraction;
    Accessibility::setDescription(this, qs(Formatters::percent(fraction, 0)));
    update();
}

void UsageBar::setHue(Hue hue) {
    if (hue == hue_) return;
    hue_ = hue;
    update();
}

QSize UsageBar::sizeHint() const { return {120, height()}; }

void UsageBar::paint(QPainter& painter, const QRectF& rect, double fraction, Hue hue, bool dark) {
    paint(painter, rect, fraction, Theme::mark(hue, dark), dark);
}

void UsageBar::paint(QPainter& painter, const QRectF& rect, double fraction, const QColor& fill, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double h = rect.height();
    painter.setBrush(Theme::withAlpha(Theme::primary(dark), Theme::kTrackOpacity));
    painter.drawRoundedRect(rect, h / 2, h / 2);
    if (const double filled = fillWidth(fraction, rect.width()); filled > 0) {
        painter.setBrush(fill);
        // The horizontal radius follows a fill narrower than the bar is high: 2 px of fill in a
        // bar 6 high gets radii of 1 and 3.
        painter.drawRoundedRect(QRectF(rect.left(), rect.top(), filled, h), std::min(h, filled) / 2, h / 2);
    }
    painter.restore();
}

void UsageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), fraction_, hue_, Theme::darkFor(this));
}

StackedBar::StackedBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

StackedBar::StackedBar(std::vector<Segment> segments, double total, QWidget* parent) : StackedBar(parent) {
    setSegments(std::move(segments), total);
}

void StackedBar::setSegments(std::vector<Segment> segments, double total) {
    if (segments == segments_ && total == total_) return;
    segments_ = std::move(segments);
    total_ = total;
    update();
}

// Values of 50 and 0.4 out of 100 in a width of 200 give 99 and 0, as 0.8 less the gap would fall
// below zero. The result has one entry per segment, in order, which paintEvent() relies on when it
// indexes both; a total of zero or less makes every entry 0.
std::vector<double> StackedBar::widths(const std::vector<Segment>& segments, double total, double width) {
    std::vector<double> result;
    result.reserve(segments.size());
    for (const Segment& s : segments)
        result.push_back(total > 0 ? std::max(0.0, s.value / total * width - 1) : 0.0);
    return result;
}

QSize StackedBar::sizeHint() const { return {200, 14}; }

void StackedBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(clip, Theme::withAlpha(Theme::primary(dark), 0.06));
    // Segments are plain rectangles; the clip rounds the outer corners and cuts off what runs past
    // the end when the values exceed the total.
    p.setClipPath(clip);
    double x = 0;
    const std::vector<double> w = widths(segments_, total_, width());
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (w[i] > 0) p.fillRect(QRectF(x, 0, w[i], height()), Theme::withAlpha(Theme::mark(segments_[i].hue, dark), segments_[i].opacity));
        // The gap is added back after each segment, even one too thin to draw. Shares of 50, 30
        // and 20 in a width of 200 start at 0, 100 and 160.
        x += w[i] + 1;
    }
}

} // namespace quillmere

#include "moc_Bars.cpp"
