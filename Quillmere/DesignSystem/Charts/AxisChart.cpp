/*
 * Draws a chart's grid lines, value labels and time labels around the marks that paintMarks adds.
 * dataChanged settles the top of the scale, its ticks and their labels, and painting then reads
 * these, so it must run after the data changes. Each paint lays down the grid and value labels
 * first, from a cached pixmap where possible, then the marks clipped to the plot, then the time
 * labels. plotRect, xFor and yFor give the layers one shared geometry.
 */
#include "DesignSystem/Charts/AxisChart.h"

#include <cmath>

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include "DesignSystem/Charts/ChartScale.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/PaintTarget.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kLabelGap = 6;
constexpr int kTimeGap = 4;
constexpr int kDesiredTimeTicks = 4;

QFont axisFont() { return Theme::font(TextStyle::caption2); }

} // namespace

AxisChart::AxisChart(Format format, int height, std::optional<double> yMax, QWidget* parent)
    : QWidget(parent), format_(std::move(format)), yMax_(yMax) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Chart"));
    Accessibility::combine(this, QAccessible::Chart);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// The ticks do not depend on the format, so new label texts are enough and the scale stays as it
// is.
void AxisChart::setFormat(Format format) {
    format_ = std::move(format);
    rebuildLabels();
    update();
}

void AxisChart::setLabelUnit(double unit) {
    if (unit == labelUnit_) return;
    labelUnit_ = unit;
    ticks_.clear(); // the domain is the same, its ticks are not
    dataChanged();
}

void AxisChart::setYMax(std::optional<double> yMax) {
    yMax_ = yMax;
    dataChanged();
}

QSize AxisChart::sizeHint() const { return {320, height()}; }
QSize AxisChart::minimumSizeHint() const { return {120, height()}; }

void AxisChart::dataChanged() {
    const double top = topFor(yMax_, peak());
    // Ticks are rebuilt when the top moves or when there are none yet, which is also how
    // setLabelUnit forces new ones. Data that changes under the same top costs just a repaint.
    if (top != domainTop_ || ticks_.empty()) {
        domainTop_ = top;
        // A fixed top (100 %, a disk's size) is the plot's top; one that follows the data is
        // rounded up to a labelled line, so the marks stay inside the plot under it.
        ticks_ = yMax_ ? ChartScale::valueTicks(top, 3, labelUnit_) : ChartScale::coveringTicks(top, 3, labelUnit_);
        // A last tick of 0 gives no usable height, so the top itself is kept, and yFor divides by
        // 1 if that is 0 too.
        top_ = yMax_ || ticks_.back() <= 0 ? top : ticks_.back();
        rebuildLabels();
    }
    update();
}

// Keeps labels_ the same length as ticks_, blanks included, because paintStatic reads both by one
// index. The widest label sets the space plotRect leaves at the right; without a format every
// label is blank and the plot takes the full width.
void AxisChart::rebuildLabels() {
    labels_.clear();
    const QFontMetrics metrics(axisFont());
    labelWidth_ = 0;
    QString below;
    for (double v : ticks_) {
        QString label = format_ ? qs(format_(v)) : QString();
        // A small domain rounds neighbouring ticks to one text ("0 B/s" at 0 and at 0.5): a label
        // said twice would name a value the line does not have, so the upper one stays blank.
        if (label == below) {
            labels_.emplace_back();
            continue;
        }
        below = label;
        labels_.push_back(label);
        labelWidth_ = std::max(labelWidth_, metrics.horizontalAdvance(label));
    }
}

QString AxisChart::clockTime(double time) {
    static const QString format = [] {
        QString f = QLocale::system().timeFormat(QLocale::ShortFormat);
        // Drops seconds, milliseconds and the time zone with the separators before them: "HH:mm:ss
        // t" becomes "HH:mm", and "h:mm:ss AP" becomes "h:mm AP".
        f.remove(QRegularExpression(QStringLiteral("[:.,]?s+|[:.,]?z+|\\s*t+")));
        return f.trimmed();
    }();
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::llround(time))).time(), format);
}

// Half a text height stays free above the plot, so the label centred on the top line is not cut,
// and a text line below it holds the times. The lower bounds keep the plot's width and height
// positive in a very small widget.
QRectF AxisChart::plotRect() const {
    const QFontMetrics metrics(axisFont());
    const double half = metrics.height() / 2.0;
    const double right = width() - (labelWidth_ > 0 ? labelWidth_ + kLabelGap : 0);
    const double bottom = height() - metrics.height() - kTimeGap;
    return QRectF(QPointF(0, std::ceil(half)), QPointF(std::max(1.0, right), std::max(half + 1, bottom)));
}

double AxisChart::xFor(double time, const QRectF& plot, double t0, double t1) const {
    // Written as a negation so that NaN ends up here as well as an empty range, and the division
    // below cannot be by zero.
    if (!(t1 > t0)) return plot.right();
    return plot.left() + (time - t0) / (t1 - t0) * plot.width();
}

// With a top of 100 and a plot 80 high, a value of 25 lies 20 above the bottom. Values over the
// top are not clamped and land above the plot.
double AxisChart::yFor(double value, const QRectF& plot) const {
    const double top = top_ > 0 ? top_ : 1;
    return plot.bottom() - value / top * plot.height();
}

void AxisChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    cacheKey_.clear();
}

void AxisChart::paintStatic(QPainter& p) const {
    const bool dark = Theme::darkFor(this);
    const QRectF plot = plotRect();
    const QFont font = axisFont();
    const QFontMetrics metrics(font);
    p.setFont(font);
    for (size_t i = 0; i < ticks_.size(); ++i) {
        const double y = std::round(yFor(ticks_[i], plot)) + 0.5; // a crisp hairline
        p.setPen(QPen(Theme::withAlpha(Theme::primary(dark), 0.08), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Theme::secondary(dark));
        // Centres the text on the line: with ascent 10 and descent 2 the baseline sits 4 below it,
        // and the text reaches 6 to either side.
        const double baseline = y + (metrics.ascent() - metrics.descent()) / 2.0;
        p.drawText(QPointF(plot.right() + kLabelGap, baseline), labels_[i]);
    }
}

void AxisChart::paintTimeLabels(QPainter& p, const QRectF& plot, double t0, double t1) const {
    if (!(t1 > t0)) return;
    const QFont font = axisFont();
    const QFontMetrics metrics(font);
    p.setFont(font);
    p.setPen(Theme::secondary(Theme::darkFor(this)));
    const double step = ChartScale::timeStep(t0, t1, kDesiredTimeTicks);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t0));
    // Far enough left that the first label passes the overlap test.
    double lastRight = -1e9;
    const double baseline = height() - metrics.descent() - 1;
    for (double t : ChartScale::timeTicks(t0, t1, kDesiredTimeTicks, local.offsetFromUtc())) {
        const QString text = timeLabel(t, step);
        const double w = metrics.horizontalAdvance(text);
        // Centred on the tick, but kept inside the chart and clear of the previous label.
        const double left = std::clamp(xFor(t, plot, t0, t1) - w / 2, 0.0, std::max(0.0, width() - w));
        // Earlier labels win. After one that ends at 100, a label starting at 105 is skipped and
        // one at 108 is drawn; a skipped label does not move lastRight.
        if (left < lastRight + 8) continue;
        p.drawText(QPointF(left, baseline), text);
        lastRight = left + w;
    }
}

void AxisChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (const auto dpr = PaintTarget::rasterRatio(p)) {
        const bool dark = Theme::darkFor(this);
        // The key must name whatever changes the look of the static layer: size, pixel ratio,
        // colour scheme, top and labels. A new input to paintStatic belongs here too, or the old
        // pixmap stays on screen.
        QString key = QStringLiteral("%1x%2@%3|%4|%5").arg(width()).arg(height()).arg(*dpr).arg(dark).arg(top_);
        for (const QString& label : labels_) key += QLatin1Char('|') + label;
        if (key != cacheKey_) {
            // Sized in device pixels, rounded up: 321 wide at a ratio of 1.5 gives 482. Setting
            // the ratio on the pixmap lets paintStatic go on using widget coordinates.
            cache_ = QPixmap(QSize(static_cast<int>(std::ceil(width() * *dpr)), static_cast<int>(std::ceil(height() * *dpr))));
            cache_.setDevicePixelRatio(*dpr);
            cache_.fill(Qt::transparent);
            QPainter layer(&cache_);
            layer.setRenderHint(QPainter::TextAntialiasing);
            paintStatic(layer);
            cacheKey_ = key;
        }
        p.drawPixmap(0, 0, cache_);
    } else {
        paintStatic(p);
    }
    const QRectF plot = plotRect();
    const auto range = timeRange();
    // Without a time range both ends are 0; paintTimeLabels then draws nothing, while paintMarks
    // is still called.
    const double t0 = range ? range->first : 0;
    const double t1 = range ? range->second : 0;
    p.save();
    // The slack of 2 above and 1 below leaves room for strokes lying on the plot's edges. The clip
    // has to be restored before the time labels, which are drawn below the plot.
    p.setClipRect(plot.adjusted(0, -2, 0, 1));
    p.setRenderHint(QPainter::Antialiasing);
    paintMarks(p, plot, t0, t1);
    p.restore();
    paintTimeLabels(p, plot, t0, t1);
}

} // namespace quillmere

#include "moc_AxisChart.cpp"
