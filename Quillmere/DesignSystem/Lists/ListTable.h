#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QTableView>

class QSortFilterProxyModel;

namespace quillmere {

class ListHeader;

// The table of every list page (processes, applications, ports…), drawn from Theme: no grid, no row
// numbers, one-line rows of a fixed height, whole-row hover and selection, a sortable header.
// Give it a keyed model (KeyedRowsModel) so rows keep their selection and scroll across ticks:
//
//   auto* model = new KeyedRowsModel<ProcessRow>(this);
//   auto* table = new ListTable(this);
//   table->setSourceModel(model);
//   table->setSortable(ProcessRow::appColumn, false);
//   table->sortByColumn(ProcessRow::memoryColumn, Qt::DescendingOrder);
//   ... each tick: model->setRows(presenter rows);   // no reset, the selection follows its key
//
// Sorting goes through a proxy on Roles::sort that re-sorts as rows change: numbers as numbers,
// text in the language's order ignoring case; equal keys keep the rows' Roles::order when they
// give one, else the source order. Selection is by row; `selectedKey` names it by Roles::key.
// The table is one Tab stop whose arrows move a current row, ringed while the keyboard holds it.
class ListTable : public QTableView {
    Q_OBJECT
public:
    explicit ListTable(QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source);
    QSortFilterProxyModel* proxy() const { return proxy_; }
    ListHeader* header() const { return header_; }
    void setSortable(int column, bool sortable);
    void setRowHeight(int height);

    // The selected row's Roles::key; selectKey selects the row with that key when it is shown.
    std::optional<std::string> selectedKey() const;
    bool selectKey(const std::string& key);
    int hoveredRow() const { return hovered_; }

signals:
    // A click or Return on a row, with its key (a double click counts as one click).
    void rowActivated(const std::string& key);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<QVariant> ticksOf(const QModelIndex& index) const;
    void tellHeir();
    void setHovered(int row);
    void restyle();

    QSortFilterProxyModel* proxy_ = nullptr;
    ListHeader* header_ = nullptr;
    int hovered_ = -1;
    std::vector<QVariant> ticks_; // the current row's ticks, cell by cell
    bool handingOn_ = false;      // the current row is leaving: its place moves on unsaid
    bool heirUntold_ = false;     // the row that took its place is to be heard once the update is over
};

} // namespace quillmere
