/*
 * Supplies the axis chart's hooks from several series that share one value axis and one time axis.
 * Updates overwrite the stored points, in place where possible, and then call dataChanged, without
 * comparing old and new values. Painting goes through the series in order, so a later line covers
 * an earlier one.
 */
#include "DesignSystem/Charts/LiveChart.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>

#include "DesignSystem/Charts/ChartScale.h"
#include "DesignSystem/Charts/LineMarks.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

LiveChart::LiveChart(std::vector<Series> series, std::optional<double> yMax, Format format, int height, bool area,
                     QWidget* parent)
    : AxisChart(std::move(format), height, yMax, parent), series_(std::move(series)), area_(area) {
    dataChanged();
}

void LiveChart::setSeries(const std::vector<Series>& series) {
    // The sizes are compared first because std::equal reads as many elements from series_ as
    // `series` has. The ids must also match in order: the same ids rearranged replace the whole
    // list.
    const bool same = series.size() == series_.size() &&
                      std::equal(series.begin(), series.end(), series_.begin(),
                                 [](const Series& a, const Series& b) { return a.id == b.id; });
    if (!same) {
        series_ = series;
    } else {
        for (size_t i = 0; i < series.size(); ++i) {
            series_[i].points.assign(series[i].points.begin(), series[i].points.end()); // keeps the capacity
            series_[i].hue = series[i].hue;
        }
    }
    dataChanged();
}

// An index out of range is ignored without a repaint. `points` must not view this series' own
// vector, since assign may not read from the vector it overwrites.
void LiveChart::setPoints(size_t index, std::span<const TimedValue> points) {
    if (index >= series_.size()) return;
    series_[index].points.assign(points.begin(), points.end());
    dataChanged();
}

std::optional<double> LiveChart::peak() const {
    std::optional<double> peak;
    // Starts from the first value found rather than 0, so a set of only negative values reports
    // its true maximum.
    for (const Series& s : series_)
        for (const TimedValue& p : s.points) peak = std::max(peak.value_or(p.value), p.value);
    return peak;
}

double LiveChart::topFor(std::optional<double> yMax, std::optional<double> peak) const {
    return ChartScale::liveTop(yMax, peak);
}

std::optional<std::pair<double, double>> LiveChart::timeRange() const {
    std::optional<std::pair<double, double>> range;
    for (const Series& s : series_) {
        if (s.points.empty()) continue;
        // Reads only the ends, so each series must run from oldest to newest. Series over 100…160
        // and 130…190 give 100…190; empty ones are skipped.
        const double first = s.points.front().time;
        const double last = s.points.back().time;
        range = range ? std::pair{std::min(range->first, first), std::max(range->second, last)} : std::pair{first, last};
    }
    return range;
}

QString LiveChart::timeLabel(double time, double) const { return clockTime(time); }

void LiveChart::paintMarks(QPainter& p, const QRectF& plot, double t0, double t1) const {
    const bool dark = Theme::darkFor(this);
    for (const Series& s : series_) {
        if (s.points.empty()) continue;
        // line_ is shared by all series, so it is resized for each one and every element is then
        // overwritten; no point of the previous series remains.
        line_.resize(static_cast<qsizetype>(s.points.size()));
        for (size_t i = 0; i < s.points.size(); ++i)
            line_[static_cast<qsizetype>(i)] = QPointF(xFor(s.points[i].time, plot, t0, t1), yFor(s.points[i].value, plot));
        const QColor color = Theme::mark(s.hue, dark);
        if (drawsArea()) fillUnder(p, line_, plot.top(), plot.bottom(), color, 0.25, 0.02);
        strokeLine(p, line_, color, 1.5);
    }
}

} // namespace quillmere

#include "moc_LiveChart.cpp"
