#pragma once

#include <vector>

#include <QWidget>

#include "DesignSystem/Charts/LiveChart.h"
#include "DesignSystem/Figures.h"
#include "Features/Shared/MetricParts.h"

class QHBoxLayout;

namespace quillmere {

class Card;
class LiveSeries;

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

    // Takes the latest points of every line.
    void refresh(const LiveSeries& live);
    // The value labels again, after the display unit changed.
    void relabel();

private:
    MetricParts::Chart chart_;
};

} // namespace quillmere

namespace quillmere {

class AppShareRow;

// One widget per item, top-down: built again when the items' ids change, updated in place
// otherwise, so a row under the pointer stays while its figures move.
class KeyedColumn final : public QWidget {
    Q_OBJECT
public:
    KeyedColumn(int spacing, QWidget* parent = nullptr);

    // `make(i, parent)` builds the widget of item i; `update(widget, i)` refreshes it.
    template <typename Make, typename Update>
    void sync(const std::vector<std::string>& ids, Make make, Update update) {
        if (ids != ids_) {
            clear();
            for (size_t i = 0; i < ids.size(); ++i) add(make(i, this));
            ids_ = ids;
        }
        for (size_t i = 0; i < rows_.size(); ++i) update(rows_[i], i);
        setVisible(!rows_.empty());
    }
    template <typename W>
    W* row(size_t index) const { return index < rows_.size() ? static_cast<W*>(rows_[index]) : nullptr; }
    size_t count() const { return rows_.size(); }

private:
    void clear();
    void add(QWidget* row);

    std::vector<std::string> ids_;
    std::vector<QWidget*> rows_;
};


// Application rows with share bars, in the presenter's order; a row keeps its widget while its
// key stays, so hover survives a tick. With `clickable`, a click reports the row's key.
class AppRowColumn final : public QWidget {
    Q_OBJECT
public:
    AppRowColumn(bool clickable, QWidget* parent = nullptr);

    void setRows(const std::vector<MetricParts::AppRow>& rows);
    const std::vector<MetricParts::AppRow>& rows() const { return rows_; }
    AppShareRow* row(size_t index) const { return index < widgets_.size() ? widgets_[index] : nullptr; }

signals:
    void chosen(const std::string& key);

private:
    bool clickable_;
    std::vector<MetricParts::AppRow> rows_;
    std::vector<AppShareRow*> widgets_;
};

} // namespace quillmere
