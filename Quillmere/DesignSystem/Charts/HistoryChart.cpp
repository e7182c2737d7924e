/*
 * Supplies the axis chart's hooks from one list of dated values. New points are stored first and
 * then announced through dataChanged, so that the peak and time range are read from the new list.
 * Painting maps the points in their stored order, which makes that order the order in which the
 * line joins them.
 */
#include "DesignSystem/Charts/HistoryChart.h"

#include <algorithm>

#include <QDateTime>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>

#include "DesignSystem/Charts/ChartScale.h"
#include "DesignSystem/Charts/LineMarks.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

HistoryChart::HistoryChart(std::vector<Point> points, Hue hue, Format format, int height, std::optional<double> yMax,
                           QWidget* parent)
    : AxisChart(std::move(format), height, yMax, parent), points_(std::move(points)), hue_(hue) {
    // Called here and not in the base constructor, where virtual calls would not reach this
    // class's overrides; points_ must already be set.
    dataChanged();
}

void HistoryChart::setPoints(std::vector<Point> points) {
    if (points == points_) return;
    points_ = std::move(points);
    dataChanged();
}

std::optional<double> HistoryChart::peak() const {
    if (points_.empty()) return std::nullopt;
    return std::max_element(points_.begin(), points_.end(), [](const Point& a, const Point& b) { return a.value < b.value; })
        ->value;
}

double HistoryChart::topFor(std::optional<double> yMax, std::optional<double> peak) const {
    return ChartScale::historyTop(yMax, peak);
}

std::optional<std::pair<double, double>> HistoryChart::timeRange() const {
    if (points_.empty()) return std::nullopt;
    // Searches the whole list, so the range is right even when the points are not sorted by date;
    // a single point gives two equal times.
    const auto [lo, hi] = std::minmax_element(points_.begin(), points_.end(),
                                              [](const Point& a, const Point& b) { return a.date < b.date; });
    return std::pair{lo->date, hi->date};
}

// Hours and minutes for a day or less; the day and month once the ticks are days apart.
QString HistoryChart::timeLabel(double time, double step) const {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::llround(time)));
    const QLocale locale = QLocale::system();
    if (step < 86400) return clockTime(time);
    // The order of day and month follows the locale's short format: "dd/MM/yyyy" gives "d MMM",
    // "M/d/yy" gives "MMM d".
    const bool dayFirst = locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('d')) <
                          locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('M'));
    return locale.toString(when.date(), dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

void HistoryChart::paintMarks(QPainter& p, const QRectF& plot, double t0, double t1) const {
    if (points_.empty()) return;
    const QColor color = Theme::mark(hue_, Theme::darkFor(this));
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(points_.size()));
    for (const Point& pt : points_) line << QPointF(xFor(pt.date, plot, t0, t1), yFor(pt.value, plot));
    // The fill goes first so that the line lies on top of it; with a single point both calls
    // return without drawing.
    fillUnder(p, line, plot.top(), plot.bottom(), color, 0.22, 0.02);
    strokeLine(p, line, color, 1.3);
}

} // namespace quillmere

#include "moc_HistoryChart.cpp"
