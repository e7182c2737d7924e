#pragma once

#include <concepts>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>

#include "DesignSystem/Lists/Roles.h"

namespace quillmere {

// A row of a keyed table: its identity, and what each column shows for a role. A row type may
// also give `static QVariant headerAlignment(int column)`, so a title stands over its figures
// even while the table is empty.
template <typename Row>
concept KeyedRow = std::equality_comparable<Row> && requires(const Row& row, int column, int role) {
    { row.key() } -> std::convertible_to<std::string>;
    { row.data(column, role) } -> std::convertible_to<QVariant>;
    { Row::columnCount() } -> std::convertible_to<int>;
    { Row::header(column) } -> std::convertible_to<QVariant>;
};

// A table whose rows persist by key across updates, so selection, sort and scroll survive a tick:
// new keys are appended, rows whose key left are removed, changed rows emit dataChanged. Sorting
// is the job of a QSortFilterProxyModel on top (Roles::sort): ListTable brings one, with the
// themed rows and header (see ListTable.h and Roles.h for what a row answers).
template <KeyedRow Row>
class KeyedRowsModel : public QAbstractTableModel { // no Q_OBJECT: it declares no signals
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<Row> rows) {
        std::unordered_map<std::string, size_t> incoming;
        incoming.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) incoming.emplace(rows[i].key(), i);

        // New keys come in before the rows whose key left go: rows all replaced in one update never
        // leave the table empty for a moment, which would hand a view's keyboard focus away.
        std::vector<bool> used(rows.size(), false); // rows whose key is already in the table
        for (const Row& row : rows_)
            if (const auto it = incoming.find(row.key()); it != incoming.end()) used[it->second] = true;
        std::vector<Row> added;
        for (size_t i = 0; i < rows.size(); ++i) {
            // A repeated key keeps its first row.
            if (used[i] || incoming.at(rows[i].key()) != i) continue;
            added.push_back(std::move(rows[i]));
        }
        if (!added.empty()) {
            const int first = static_cast<int>(rows_.size());
            beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
            for (Row& row : added) rows_.push_back(std::move(row));
            endInsertRows();
        }

        // Back to front, in runs, so the indices of the rows still to visit stay valid.
        for (int end = static_cast<int>(rows_.size()) - 1; end >= 0;) {
            if (incoming.contains(rows_[static_cast<size_t>(end)].key())) {
                --end;
                continue;
            }
            int start = end;
            while (start > 0 && !incoming.contains(rows_[static_cast<size_t>(start - 1)].key())) --start;
            beginRemoveRows({}, start, end);
            rows_.erase(rows_.begin() + start, rows_.begin() + end + 1);
            endRemoveRows();
            end = start - 1;
        }

        // The kept rows stand first, the added ones after them.
        const size_t kept = rows_.size() - added.size();
        for (size_t i = 0; i < kept; ++i) {
            Row& fresh = rows[incoming.at(rows_[i].key())];
            if (fresh == rows_[i]) continue;
            rows_[i] = std::move(fresh);
            const int r = static_cast<int>(i);
            emit dataChanged(index(r, 0), index(r, Row::columnCount() - 1));
        }
    }

    const std::vector<Row>& rows() const { return rows_; }
    const Row* row(int index) const {
        return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(index)] : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Row::columnCount(); }

    QVariant data(const QModelIndex& index, int role) const override {
        const Row* r = row(index.row());
        if (!r || index.column() < 0 || index.column() >= Row::columnCount()) return {};
        if (role == Roles::key) return QString::fromStdString(r->key());
        return r->data(index.column(), role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= Row::columnCount()) return {};
        if (role == Qt::DisplayRole) return Row::header(section);
        if constexpr (requires { { Row::headerAlignment(section) } -> std::convertible_to<QVariant>; })
            if (role == Qt::TextAlignmentRole) return Row::headerAlignment(section);
        return {};
    }

private:
    std::vector<Row> rows_;
};

} // namespace quillmere
