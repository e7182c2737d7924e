/*
 * Adapts a presenter chart to the plotting widget: points are copied into the widget's own type,
 * and axis text comes from a callback into the presenter. The plot is built once, and setChart()
 * compares against the chart last shown to update it in place.
 */
#include "Features/History/HistoryChartCard.h"

#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace {

std::vector<HistoryChart::Point> plotted(const std::vector<HistoryPresenter::Point>& points) {
    std::vector<HistoryChart::Point> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back({.date = p.date, .value = p.value});
    return out;
}

// The callback captures a chart with only the axis and rate unit, so it carries no points and
// outlives the caller's chart. It must be replaced when either changes, as setChart() does.
AxisChart::Format format(const HistoryPresenter::Chart& chart) {
    return [chart = HistoryPresenter::Chart{.axis = chart.axis, .rateUnit = chart.rateUnit}](double value) {
        return HistoryPresenter::axisLabel(chart, value);
    };
}

} // namespace

HistoryChartCard::HistoryChartCard(const HistoryPresenter::Chart& chart, QWidget* parent)
    : Card(qs(chart.title), chart.symbol, nullptr, false, parent), chart_(chart) {
    plot_ = new HistoryChart(plotted(chart.points), chart.hue, format(chart), HistoryPresenter::kChartHeight, chart.yMax,
                             this);
    plot_->setAccessibleName(qs(chart.title));
    addContent(plot_);
}

void HistoryChartCard::setChart(const HistoryPresenter::Chart& chart) {
    if (chart == chart_) return;
    setTitle(qs(chart.title));
    if (chart.axis != chart_.axis || chart.rateUnit != chart_.rateUnit) plot_->setFormat(format(chart));
    if (chart.yMax != chart_.yMax) plot_->setYMax(chart.yMax);
    plot_->setPoints(plotted(chart.points));
    chart_ = chart;
}

} // namespace quillmere

#include "moc_HistoryChartCard.cpp"
