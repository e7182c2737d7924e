#include "Features/Shared/MetricWidgets.h"

#include <QHBoxLayout>

#include "App/LiveSeries.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace {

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
    row->addStretch(1);
    stats_ = new StatGrid(statColumns, this);
    row->addWidget(stats_, 0, Qt::AlignTop);
}

void FigureRow::setFigure(size_t index, const MetricParts::Figure& figure) {
    BigFigure* f = figures_.at(index);
    f->setFigure(qs(figure.value), std::nullopt, figure.caption ? std::optional(qs(*figure.caption)) : std::nullopt);
    f->setHue(figure.hue);
}

void FigureRow::setStats(const std::vector<MetricParts::Stat>& stats) { stats_->setItems(statItems(stats)); }

MetricChart::MetricChart(MetricParts::Chart chart, QWidget* parent)
    : LiveChart(emptySeries(chart), chart.yMax, chart.label, chart.height, chart.area, parent), chart_(std::move(chart)) {}

void MetricChart::refresh(const LiveSeries& live) {
    for (size_t i = 0; i < chart_.lines.size(); ++i) {
        const auto key = liveKeyFromString(chart_.lines[i].series);
        // A series the model has not started yet is drawn empty.
        setPoints(i, key ? std::span<const TimedValue>(live.points(*key)) : std::span<const TimedValue>());
    }
}

void MetricChart::relabel() { setFormat(chart_.label); }

} // namespace quillmere

#include <QVBoxLayout>

#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Clickable.h"

namespace quillmere {

namespace {

constexpr int kIconSize = 24;

AppShareRow::Data rowData(const MetricParts::AppRow& r) {
    return {.key = r.key, .name = qs(r.name), .value = qs(r.value), .fraction = r.fraction, .hue = r.hue,
            .detail = r.detail ? std::optional(qs(*r.detail)) : std::nullopt};
}

} // namespace

KeyedColumn::KeyedColumn(int spacing, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    hide();
}

void KeyedColumn::clear() {
    for (QWidget* w : rows_) {
        layout()->removeWidget(w);
        w->deleteLater();
    }
    rows_.clear();
}

void KeyedColumn::add(QWidget* row) {
    layout()->addWidget(row);
    rows_.push_back(row);
}

AppRowColumn::AppRowColumn(bool clickable, QWidget* parent) : QWidget(parent), clickable_(clickable) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    hide();
}

void AppRowColumn::setRows(const std::vector<MetricParts::AppRow>& rows) {
    if (rows == rows_) return;
    // Rows are kept by position and only added or removed at the end.
    while (widgets_.size() > rows.size()) {
        widgets_.back()->deleteLater();
        widgets_.pop_back();
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < widgets_.size()) {
            widgets_[i]->setData(rowData(rows[i]));
            continue;
        }
        auto* w = new AppShareRow(rowData(rows[i]), kIconSize, this);
        if (clickable_)
            connect(Clickable::attach(w), &Clickable::clicked, this, [this, i] {
                if (i < rows_.size()) emit chosen(rows_[i].key);
            });
        layout()->addWidget(w);
        widgets_.push_back(w);
    }
    rows_ = rows;
    setVisible(!rows_.empty());
}

} // namespace quillmere
