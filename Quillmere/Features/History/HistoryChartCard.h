#pragma once

#include "DesignSystem/Card.h"
#include "Features/History/HistoryPresenter.h"

namespace quillmere {

class HistoryChart;

// One chart of the history page in a half-width card; the page and the exported image show the
// same cards.
class HistoryChartCard : public Card {
    Q_OBJECT
public:
    explicit HistoryChartCard(const HistoryPresenter::Chart& chart, QWidget* parent = nullptr);
    void setChart(const HistoryPresenter::Chart& chart);
    const HistoryPresenter::Chart& chart() const { return chart_; }
    HistoryChart* plot() const { return plot_; }

private:
    HistoryPresenter::Chart chart_;
    HistoryChart* plot_ = nullptr;
};

} // namespace quillmere
