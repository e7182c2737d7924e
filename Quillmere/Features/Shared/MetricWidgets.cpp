/*
 * Turns the plain descriptions of MetricParts into widgets: headings into cards, figures and stats
 * into a row, chart descriptions into live charts, application rows into list lines. A chart
 * starts with one empty series per described line; every refresh then looks each line's series up
 * by name and hands its points over by position. Widgets are created with a Qt parent, so the
 * pointers kept or returned here are for later updates, not for deleting.
 */
#include "Features/Shared/MetricWidgets.h"

#include <QHBoxLayout>

#include "App/LiveSeries.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/PageScaffold.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace {

// Keeps the order of the chart's lines, because refresh addresses a series by its line's index.
std::vector<LiveChart::Series> emptySeries(const MetricParts::Chart& chart) {
    std::vector<LiveChart::Series> out;
    for (const auto& line : chart.lines) out.push_back({.id = std::string(line.id), .hue = line.hue});
    return out;
}

} // namespace

Card* metricCard(const MetricParts::CardHead& head, QWidget* parent, QWidget* trailing) {
    return new Card(qs(head.title), std::string(head.symbol), trailing, head.wide, parent);
}

std::vector<StatGrid::Item> statItems(const std::vector<MetricParts::Stat>& stats) {
    std::vector<StatGrid::Item> out;
    out.reserve(stats.size());
    for (const auto& s : stats) out.push_back({qs(s.label), qs(s.value), s.hue});
    return out;
}

FigureRow::FigureRow(size_t figures, int statColumns, int spacing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (size_t i = 0; i < figures; ++i) {
        auto* f = new BigFigure(Hue::brand, this);
        figures_.push_back(f);
        row->addWidget(f, 0, Qt::AlignTop);
    }
    // The stretch takes the spare width, which holds the figures at the start and pushes the stats
    // to the end.
    row->addStretch(1);
    stats_ = new StatGrid(statColumns, this);
    row->addWidget(stats_, 0, Qt::AlignTop);
}

void FigureRow::setFigure(size_t index, const MetricParts::Figure& figure) {
    // The row never grows after construction: an index at or past the count given there throws
    // std::out_of_range.
    BigFigure* f = figures_.at(index);
    f->setFigure(qs(figure.value), std::nullopt, figure.caption ? std::optional(qs(*figure.caption)) : std::nullopt);
    f->setHue(figure.hue);
}

void FigureRow::setStats(const std::vector<MetricParts::Stat>& stats) { stats_->setItems(statItems(stats)); }

// The base class is built first and still reads `chart`; only then is it moved into chart_, so the
// body must use chart_.
MetricChart::MetricChart(MetricParts::Chart chart, QWidget* parent)
    : LiveChart(emptySeries(chart), chart.yMax, chart.label, chart.height, chart.area, parent), chart_(std::move(chart)) {
    if (chart_.labelUnit) setLabelUnit(chart_.labelUnit());
}

void MetricChart::refresh(const LiveSeries& live, bool relabel) {
    // The label function is the same pointer as before, but its text can depend on the display
    // unit, so it is handed over again and labelUnit is asked anew.
    if (relabel) {
        setFormat(chart_.label);
        if (chart_.labelUnit) setLabelUnit(chart_.labelUnit());
    }
    for (size_t i = 0; i < chart_.lines.size(); ++i) {
        const auto key = liveKeyFromString(chart_.lines[i].series);
        // A series the model has not started yet is drawn empty.
        setPoints(i, key ? std::span<const TimedValue>(live.points(*key)) : std::span<const TimedValue>());
    }
}

std::pair<FigureRow*, MetricChart*> addFiguresAndChart(Card* card, size_t figures, int statColumns, int spacing,
                                                       MetricParts::Chart chart) {
    auto* row = new FigureRow(figures, statColumns, spacing, card);
    auto* plot = new MetricChart(std::move(chart), card);
    card->addContent(row);
    card->addContent(plot);
    return {row, plot};
}

AbsentArea::AbsentArea(PageScaffold* page, const MetricParts::Absence& absence)
    : empty_(new EmptyState(qs(absence.title), absence.symbol, qs(absence.message), page)) {
    page->addCard(empty_, CardSpan::full);
    empty_->hide();
}

// Cards handed to setCards after this call keep their own visibility until the next one.
void AbsentArea::show(bool absent) {
    empty_->setVisible(absent);
    for (Card* card : cards_) card->setVisible(!absent);
}

std::vector<ListLine> appLines(const std::vector<MetricParts::AppRow>& rows) {
    std::vector<ListLine> out;
    out.reserve(rows.size());
    // The key serves twice, as the line's identity and to choose its icon.
    for (const auto& r : rows)
        out.push_back({.id = r.key, .icon = r.key, .title = r.name, .note = r.detail, .figure = r.value, .bar = r.fraction,
                       .hue = r.hue});
    return out;
}

} // namespace quillmere

#include "moc_MetricWidgets.cpp"
