#pragma once

#include <utility>
#include <vector>

#include <QWidget>

#include "DesignSystem/Charts/LiveChart.h"
#include "DesignSystem/Figures.h"
#include "Features/Shared/LineList.h"
#include "Features/Shared/MetricParts.h"

class QHBoxLayout;

namespace quillmere {

class Card;
class EmptyState;
class LiveSeries;
class PageScaffold;

// A card with the page's title, symbol and width; `trailing` sits at the end of its title row.
Card* metricCard(const MetricParts::CardHead& head, QWidget* parent, QWidget* trailing = nullptr);
std::vector<StatGrid::Item> statItems(const std::vector<MetricParts::Stat>& stats);

// The top of a metric card: large figures side by side, then the stat grid at the trailing end.
class FigureRow final : public QWidget {
    Q_OBJECT
public:
    FigureRow(size_t figures, int statColumns, int spacing, QWidget* parent = nullptr);

    void setFigure(size_t index, const MetricParts::Figure& figure);
    void setStats(const std::vector<MetricParts::Stat>& stats);
    BigFigure* figure(size_t index) const { return figures_.at(index); }
    StatGrid* stats() const { return stats_; }

private:
    std::vector<BigFigure*> figures_;
    StatGrid* stats_ = nullptr;
};

// A live chart of the model's series named by a chart description.
class MetricChart final : public LiveChart {
    Q_OBJECT
public:
    MetricChart(MetricParts::Chart chart, QWidget* parent = nullptr);

    // Takes the latest points of every line; `relabel` after the display unit changed.
    void refresh(const LiveSeries& live, bool relabel = false);

private:
    MetricParts::Chart chart_;
};

// The figure row and, under it, the chart that open a metric page's first card.
std::pair<FigureRow*, MetricChart*> addFiguresAndChart(Card* card, size_t figures, int statColumns, int spacing,
                                                       MetricParts::Chart chart);

// A page's empty state for an area the machine lacks, and the cards it stands in for: exactly one
// of the two shows.
class AbsentArea {
public:
    // Adds the empty state to the page, across the whole grid, hidden until the area is absent.
    AbsentArea(PageScaffold* page, const MetricParts::Absence& absence);

    void setCards(std::vector<Card*> cards) { cards_ = std::move(cards); }
    void show(bool absent);
    EmptyState* emptyState() const { return empty_; }

private:
    EmptyState* empty_ = nullptr;
    std::vector<Card*> cards_;
};

// Application rows as list lines: icon, name, the detail before the figure, the share bar.
std::vector<ListLine> appLines(const std::vector<MetricParts::AppRow>& rows);
inline constexpr LineList::Style kAppList{.rowHeight = 40, .iconSize = 24, .barHeight = 4};

} // namespace quillmere
