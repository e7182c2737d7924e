/*
 * Paints three charts from cards worked out beforehand: horizontal bars, a donut and vertical
 * bars. Each setCard() drops an equal card, stores a new one and asks for a repaint; all geometry
 * is derived from the stored card and the widget's current size while painting. The two bar charts
 * take their bars from barRect(), so a caller asking where a bar stands gets the painted place. A
 * theme change repaints all three, since colours are looked up on each paint and not kept.
 */
#include "Features/Storage/Overview/OverviewCharts.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/KindColor.h"

namespace quillmere {

namespace {

constexpr double kRowHeight = 26;
constexpr double kBarThickness = 16;
constexpr double kCorner = 4;

// The fill of a bar or slice: a gentle gradient of its colour, which is one end of it; the other
// end goes away from the ground, so a mark shade that stands out at 3:1 does so end to end.
QBrush gradient(const QColor& base, bool dark, const QPointF& from, const QPointF& to) {
    QLinearGradient g(from, to);
    // 118 stands for a factor of 1.18. On a light ground the plain colour is at the start and the
    // end is darker; on a dark ground the start is lighter and the plain colour is at the end.
    g.setColorAt(0, dark ? base.lighter(118) : base);
    g.setColorAt(1, dark ? base : base.darker(118));
    return g;
}

// The share of the domain, held between 0 and 1 so that a bar can't outgrow its plot: 30 of 120
// gives 0.25, 150 of 120 gives 1. A domain of 0 gives 0 and is not divided by.
double fraction(uint64_t bytes, double domain) {
    return domain > 0 ? std::clamp(static_cast<double>(bytes) / domain, 0.0, 1.0) : 0.0;
}

} // namespace

KindsChart::KindsChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void KindsChart::setCard(const StorageOverviewPresenter::KindsCard& card) {
    if (card == card_) return;
    // True for any change of height, a shorter card included. The vertical size policy is fixed,
    // so the layout has to be told to read sizeHint() again.
    const bool taller = card.height != card_.height;
    card_ = card;
    if (taller) updateGeometry();
    update();
}

// The widest name sets one left edge for all bars. It is rounded up so that a fraction of a pixel
// doesn't cut the text; without rows it is 0.
double KindsChart::labelWidth() const {
    const QFontMetricsF metrics(Theme::font(TextStyle::caption));
    double widest = 0;
    for (const auto& row : card_.rows) widest = std::max(widest, metrics.horizontalAdvance(qs(row.name)));
    return std::ceil(widest);
}

// Row 1 starts at 3 + 26 = 29, and centring 16 px in 26 adds 5, so its bar is at y 34. With labels
// 80 px wide in a 360 px widget, bars start at 88 and have 272 px, so half the domain is 136 px
// long. The width is at least 1 px, which keeps a tiny kind visible; an index past the rows gives
// an empty rectangle.
QRectF KindsChart::barRect(size_t index) const {
    if (index >= card_.rows.size()) return {};
    const double x0 = labelWidth() + 8;
    const double span = std::max(0.0, width() - x0);
    const double y = 3 + index * kRowHeight + (kRowHeight - kBarThickness) / 2;
    return {x0, y, std::max(1.0, span * fraction(card_.rows[index].bytes, card_.domain)), kBarThickness};
}

QSize KindsChart::sizeHint() const { return {360, card_.height}; }
QSize KindsChart::minimumSizeHint() const { return {200, card_.height}; }

void KindsChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QFont label = Theme::font(TextStyle::caption);
    const double labels = labelWidth();
    for (size_t i = 0; i < card_.rows.size(); ++i) {
        const auto& row = card_.rows[i];
        const QRectF bar = barRect(i);
        p.setFont(label);
        p.setPen(Theme::secondary(dark));
        // Uses the same 3 px start and row height as barRect(); a change to one needs the other,
        // or names and bars drift apart.
        p.drawText(QRectF(0, 3 + i * kRowHeight, labels, kRowHeight), Qt::AlignRight | Qt::AlignVCenter, qs(row.name));
        const QColor fill = color(row.kind, dark);
        QPainterPath path;
        path.addRoundedRect(bar, kCorner, kCorner);
        p.fillPath(path, gradient(fill, dark, bar.topLeft(), bar.topRight()));
        p.setFont(Theme::font(TextStyle::caption2));
        p.setPen(Theme::secondary(dark));
        // The 4 px added above and below give the text 24 px of height beside a 16 px bar, still
        // within the row.
        p.drawText(QRectF(bar.right() + 4, bar.top() - 4, width(), bar.height() + 8), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(row.size));
    }
}

DonutChart::DonutChart(QWidget* parent) : QWidget(parent) {
    setFixedSize(170, 170);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void DonutChart::setCard(const StorageOverviewPresenter::FoldersCard& card) {
    if (card == card_) return;
    card_ = card;
    update();
}

void DonutChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = outer.width() / 2;
    const double inner = radius * 0.62;
    const QPointF centre = outer.center();
    double total = 0;
    for (const auto& s : card_.slices) total += static_cast<double>(s.bytes);
    if (total <= 0) {
        // An empty ring, so the hole's figure still reads as a chart's.
        QPainterPath ring;
        // Two circles in one path: the default odd-even fill rule leaves the inner one open.
        ring.addEllipse(centre, radius, radius);
        ring.addEllipse(centre, inner, inner);
        p.fillPath(ring, Theme::withAlpha(Theme::primary(dark), 0.06));
    }
    constexpr double kInset = 1.5; // degrees between slices
    double start = 90;             // from twelve o'clock, clockwise
    for (const auto& s : card_.slices) {
        // A slice of 100 in a total of 400 sweeps 90 degrees. With a total of 0 the divisor is 1,
        // each sweep is 0, and the slices are skipped below.
        const double sweep = 360.0 * static_cast<double>(s.bytes) / (total > 0 ? total : 1);
        // A gap takes at most half of its slice, so a 1 degree slice still shows 0.5 degrees. A
        // single slice gets no gap and closes the ring. For the first slice at 90 degrees, a0 is
        // 89.25 and a1 is 0.75, so 88.5 degrees are painted.
        const double gap = card_.slices.size() > 1 ? std::min(kInset, sweep / 2) : 0;
        const double a0 = start - gap / 2;
        const double a1 = start - sweep + gap / 2;
        // Moves on by the full sweep, gap included, so the gaps don't add up and shift later
        // slices.
        start -= sweep;
        if (a0 - a1 <= 0) continue;
        QPainterPath path;
        // Qt counts angles anticlockwise, so the negative sweep runs clockwise along the outer
        // edge. The second arc joins on with a straight line and runs back along the inner edge,
        // and closing the path draws the other side.
        path.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), a0);
        path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), a0, a1 - a0);
        path.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), a1, a0 - a1);
        path.closeSubpath();
        const QColor fill = Theme::mark(s.hue, dark);
        // The gradient spans the whole ring and not the slice, so the shading runs in one
        // direction across all slices.
        p.fillPath(path, gradient(fill, dark, outer.topLeft(), outer.bottomRight()));
    }
    const QFont figure = Theme::font(TextStyle::title3, QFont::DemiBold);
    const QFont caption = Theme::font(TextStyle::caption);
    const double h1 = QFontMetricsF(figure).height();
    const double h2 = QFontMetricsF(caption).height();
    // Centres the two lines as one block: the figure takes the first h1 pixels and the caption
    // follows directly below.
    const double top = centre.y() - (h1 + h2) / 2;
    p.setFont(figure);
    p.setPen(Theme::primary(dark));
    p.drawText(QRectF(centre.x() - inner, top, 2 * inner, h1), Qt::AlignCenter, qs(card_.total));
    p.setFont(caption);
    p.setPen(Theme::secondary(dark));
    p.drawText(QRectF(centre.x() - inner, top + h1, 2 * inner, h2), Qt::AlignCenter, qs(StorageOverviewPresenter::kInHome));
}

BucketChart::BucketChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(StorageOverviewPresenter::kBucketChartHeight);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void BucketChart::setCard(const StorageOverviewPresenter::BucketCard& card) {
    if (card == card_) return;
    card_ = card;
    update();
}

QSize BucketChart::sizeHint() const { return {360, StorageOverviewPresenter::kBucketChartHeight}; }
QSize BucketChart::minimumSizeHint() const { return {200, StorageOverviewPresenter::kBucketChartHeight}; }

QRectF BucketChart::barRect(size_t index) const {
    // Tests the labels too, because the band width is divided by their count.
    if (index >= card_.bars.size() || card_.labels.empty()) return {};
    const double axis = QFontMetricsF(Theme::font(TextStyle::caption2)).height() + 6;
    const double band = width() / static_cast<double>(card_.labels.size());
    const double plotBottom = height() - axis;
    const double plotHeight = plotBottom - 2;
    const double h = plotHeight * fraction(card_.bars[index].bytes, card_.domain);
    // With 7 labels in 350 px a band is 50 and a bar 30, so bar 2 starts at 100 + 10 = 110. Wide
    // bands stop at 56 px: a band of 100 would otherwise give 60. A value of 0 gives a height of
    // 0, with no minimum as in the kinds chart.
    const double w = std::min(band * 0.6, 56.0);
    return {band * index + (band - w) / 2, plotBottom - h, w, h};
}

void BucketChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QFont small = Theme::font(TextStyle::caption2);
    const double labelHeight = QFontMetricsF(small).height();
    const double band = card_.labels.empty() ? 0 : width() / static_cast<double>(card_.labels.size());
    p.setFont(small);
    p.setPen(Theme::secondary(dark));
    for (size_t i = 0; i < card_.labels.size(); ++i)
        p.drawText(QRectF(band * i, height() - labelHeight - 1, band, labelHeight), Qt::AlignCenter,
                   qs(card_.labels[i]));
    const QColor fill = Theme::mark(card_.hue, dark);
    for (size_t i = 0; i < card_.bars.size(); ++i) {
        const QRectF bar = barRect(i);
        if (bar.height() > 0) {
            QPainterPath path;
            // A radius over half the height would not fit a low bar, so a 4 px bar gets 2 px
            // corners.
            path.addRoundedRect(bar, std::min(kCorner, bar.height() / 2), std::min(kCorner, bar.height() / 2));
            p.fillPath(path, gradient(fill, dark, bar.topLeft(), bar.bottomLeft()));
        }
        if (card_.bars[i].annotation.empty()) continue;
        p.setPen(Theme::secondary(dark));
        // The text spans the whole band, so it may be wider than the bar, and ends 2 px above the
        // bar's top.
        p.drawText(QRectF(band * i, bar.top() - 2 - labelHeight, band, labelHeight), Qt::AlignHCenter | Qt::AlignBottom,
                   qs(card_.bars[i].annotation));
    }
}

} // namespace quillmere

#include "moc_OverviewCharts.cpp"
