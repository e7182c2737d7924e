#include "DesignSystem/Bars.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Utilities/Formatters.h"

namespace quillmere {

UsageBar::UsageBar(double fraction, Hue hue, int height, QWidget* parent) : QWidget(parent), hue_(hue) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    fraction_ = -1; // forces the first update
    setFraction(fraction);
}

double UsageBar::fillWidth(double fraction, double width) {
    if (!std::isfinite(fraction) || fraction <= 0) return 0;
    return width * std::min(fraction, 1.0);
}

void UsageBar::setFraction(double fraction) {
    if (fraction == fraction_) return;
    fraction_ = fraction;
    setAccessibleDescription(qs(Formatters::percent(fraction, 0)));
    update();
}

void UsageBar::setHue(Hue hue) {
    if (hue == hue_) return;
    hue_ = hue;
    update();
}

QSize UsageBar::sizeHint() const { return {120, height()}; }

void UsageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const Theme& theme = Theme::shared();
    const double h = height();
    p.setBrush(Theme::withAlpha(theme.primary(), 0.1));
    p.drawRoundedRect(QRectF(0, 0, width(), h), h / 2, h / 2);
    const double fill = fillWidth(fraction_, width());
    if (fill <= 0) return;
    p.setBrush(theme.color(hue_));
    p.drawRoundedRect(QRectF(0, 0, fill, h), std::min(h, fill) / 2, h / 2);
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
    const Theme& theme = Theme::shared();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(clip, Theme::withAlpha(theme.primary(), 0.06));
    p.setClipPath(clip);
    double x = 0;
    const std::vector<double> w = widths(segments_, total_, width());
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (w[i] > 0) p.fillRect(QRectF(x, 0, w[i], height()), Theme::withAlpha(theme.color(segments_[i].hue), segments_[i].opacity));
        x += w[i] + 1;
    }
}

} // namespace quillmere

#include "moc_Bars.cpp"
