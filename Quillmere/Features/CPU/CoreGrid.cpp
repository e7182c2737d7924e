/*
 * Paints the cores as a grid of cells inside one widget. setCores() stores the cores and a pointer
 * to their histories and asks for a repaint; paintEvent() later reads both. columns(),
 * cellHeight() and cellRect() hold the geometry, and heightForWidth() uses the first two, so the
 * height given to the layout matches what is painted. Laid-out texts are kept in two caches
 * between paints.
 */
#include "Features/CPU/CoreGrid.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include "DesignSystem/Bars.h"
#include "DesignSystem/Charts/ChartScale.h"
#include "DesignSystem/Charts/LineMarks.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double kSpacing = 4;
constexpr double kBar = 5;
constexpr double kSparkline = 18;

} // namespace

// Each font is fixed here and paired with its own text cache. Colours are looked up while
// painting, so a theme change needs a repaint and nothing else.
CoreGrid::CoreGrid(QWidget* parent)
    : QWidget(parent), label_(Theme::font(TextStyle::caption, QFont::DemiBold)), figure_(Theme::font(TextStyle::caption)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// The grid's height depends on the number of cores, not on their loads, so the layout is told only
// when that number changes. The histories are not copied: a paint sees the list as it is at that
// moment.
void CoreGrid::setCores(std::vector<CPUPresenter::Core> cores, const std::vector<std::vector<double>>* histories) {
    const bool relayout = cores.size() != cores_.size();
    cores_ = std::move(cores);
    histories_ = histories;
    if (relayout) updateGeometry();
    // The histories move on with every sample; Qt clips the repaint to what is on screen.
    update();
}

// n columns need n * 130 + (n - 1) * 12 px, so adding one gap to the width lets each column count
// as 142. A width of 414 gives 426 / 142 = 3 columns, while 413 gives 2. Below 130 px there is
// still one column, which also keeps the divisions by the column count valid.
int CoreGrid::columns(double width) { return std::max(1, static_cast<int>((width + kGap) / (kMinimumColumn + kGap))); }

// The text line is rounded up to whole pixels; the bar, sparkline and spacings add 31, so a 16 px
// line gives a 47 px cell.
double CoreGrid::cellHeight() const {
    return std::ceil(QFontMetricsF(label_).height()) + kSpacing + kBar + kSpacing + kSparkline;
}

// Columns share the width left after the gaps. At 414 px there are three of 130 px, and index 4
// lands in row 1, column 1, with its left edge at 142.
QRectF CoreGrid::cellRect(size_t index) const {
    const int cols = columns(width());
    const double w = (width() - kGap * (cols - 1)) / cols;
    const double h = cellHeight();
    const auto row = static_cast<double>(index / static_cast<size_t>(cols));
    const auto col = static_cast<double>(index % static_cast<size_t>(cols));
    return {col * (w + kGap), row * (h + kGap), w, h};
}

int CoreGrid::heightForWidth(int width) const {
    // Without this, zero rows would give a negative height, since one gap is subtracted below.
    if (cores_.empty()) return 0;
    const size_t cols = static_cast<size_t>(columns(width));
    // Rounds up, so a partly filled row counts: 10 cores in 3 columns take (10 + 2) / 3 = 4 rows,
    // which means 4 cells and 3 gaps in height.
    const auto rows = static_cast<double>((cores_.size() + cols - 1) / cols);
    return static_cast<int>(std::ceil(rows * cellHeight() + (rows - 1) * kGap));
}

// The height is worked out for the current width, taken as at least 1.
QSize CoreGrid::sizeHint() const { return {static_cast<int>(kMinimumColumn), heightForWidth(std::max(width(), 1))}; }

QSize CoreGrid::minimumSizeHint() const { return {static_cast<int>(kMinimumColumn), 0}; }

void CoreGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The number of columns decides the height.
    updateGeometry();
}

// The key is the text alone, so a cache must be used with one font only. Layout happens just when
// a text is first added. The clear comes before the lookup, so the returned reference is valid,
// but a later call on the same cache may end it.
const QStaticText& CoreGrid::staticText(std::unordered_map<std::string, QStaticText>& cache, const std::string& text,
                                        const QFont& font) const {
    if (cache.size() > 1024) cache.clear(); // never more than the cores and 101 percents in practice
    auto [it, added] = cache.try_emplace(text, qs(text));
    if (added) {
        it->second.setTextFormat(Qt::PlainText);
        it->second.setPerformanceHint(QStaticText::AggressiveCaching);
        it->second.prepare(QTransform(), font);
    }
    return it->second;
}

void CoreGrid::paintEvent(QPaintEvent* event) {
    painted_ = 0;
    if (cores_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QColor primary = Theme::primary(dark);
    const QFontMetricsF labelMetrics(label_);
    const double text = std::ceil(labelMetrics.height());

    // Only the rows that meet the exposed area are visited.
    const QRect exposed = event->rect();
    const size_t cols = static_cast<size_t>(columns(width()));
    const double rowHeight = cellHeight() + kGap;
    // A row's height includes the gap below it. With rows of 59 px, an exposed area from 100 to
    // 220 covers rows 1 to 3. Negative results are raised to zero before the cast to an unsigned
    // type.
    const auto firstRow = static_cast<size_t>(std::max(0.0, std::floor(exposed.top() / rowHeight)));
    const auto lastRow = static_cast<size_t>(std::max(0.0, std::floor(exposed.bottom() / rowHeight)));
    for (size_t row = firstRow; row <= lastRow; ++row) {
        for (size_t col = 0; col < cols; ++col) {
            const size_t i = row * cols + col;
            // Indexes only grow from here on, so the first one past the end finishes the paint,
            // also in a partly filled last row.
            if (i >= cores_.size()) return;
            const QRectF cell = cellRect(i);
            // Skips columns beside the exposed area, and rows of which only the gap is exposed.
            if (!cell.intersects(QRectF(exposed))) continue;
            const CPUPresenter::Core& core = cores_[i];
            ++painted_;

            // Set again for each cell, because the bar and the sparkline draw with the same
            // painter.
            p.setPen(primary);
            const QRectF line(cell.left(), cell.top(), cell.width(), text);
            const QStaticText& label = staticText(labelTexts_, core.label, label_);
            p.setFont(label_);
            p.drawStaticText(QPointF(line.left(), line.top() + (text - label.size().height()) / 2), label);
            const QStaticText& figure = staticText(figureTexts_, core.percent, figure_);
            p.setFont(figure_);
            // Right-aligned by its measured width, and centred in the line height taken from the
            // label's font.
            p.drawStaticText(QPointF(line.right() - figure.size().width(), line.top() + (text - figure.size().height()) / 2), figure);

            const QRectF bar(cell.left(), line.bottom() + kSpacing, cell.width(), kBar);
            UsageBar::paint(p, bar, core.fraction, core.hue, dark);

            // Checked again at paint time, because the list behind the pointer belongs to the
            // model and is read later than the flag was set.
            if (!core.sparkline || !histories_ || core.id < 0 || static_cast<size_t>(core.id) >= histories_->size()) continue;
            const QRectF spark(cell.left(), bar.bottom() + kSpacing, cell.width(), kSparkline);
            const auto points = ChartScale::sparkline((*histories_)[static_cast<size_t>(core.id)], 1.0, spark.width(), spark.height());
            if (points.empty()) continue;
            QPolygonF polyline;
            polyline.reserve(static_cast<qsizetype>(points.size()));
            for (const auto& pt : points) polyline << QPointF(spark.left() + pt.x, spark.top() + pt.y);
            // The line keeps the processor hue even where the bar's hue follows the load.
            strokeLine(p, polyline, Theme::mark(Hues::cpu, dark), 1.2);
        }
    }
}

} // namespace quillmere

#include "moc_CoreGrid.cpp"
