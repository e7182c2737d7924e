#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QWidget>

#include "DesignSystem/Card.h"
#include "Features/Organizer/OrganizerPresenter.h"

class QListView;
class QStandardItemModel;
class QTreeView;
class QVBoxLayout;

namespace quillmere {

class Button;
class Label;

// One row per category: symbol, title, destination, renames, a bar of its share and the figures.
class CategoryRowsView : public QWidget {
    Q_OBJECT
public:
    explicit CategoryRowsView(QWidget* parent = nullptr);
    void setRows(const std::vector<OrganizerPresenter::CategoryRow>& rows);
    const std::vector<OrganizerPresenter::CategoryRow>& rows() const { return rows_; }

private:
    QVBoxLayout* column_ = nullptr;
    std::vector<OrganizerPresenter::CategoryRow> rows_;
};

// The rows of the Before list, painted by its delegate; the list builds only the rows in view.
class ItemRowsModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<OrganizerPresenter::ItemRow> rows);
    const std::vector<OrganizerPresenter::ItemRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<OrganizerPresenter::ItemRow> rows_;
};

// The folder as it is: every item, a dot on those that move.
class BeforeCard : public Card {
    Q_OBJECT
public:
    explicit BeforeCard(QWidget* parent = nullptr);
    void setCard(const OrganizerPresenter::BeforeCard& card);
    QListView* list() const { return list_; }
    ItemRowsModel* model() const { return model_; }

private:
    Label* count_ = nullptr;
    Label* folder_ = nullptr;
    QListView* list_ = nullptr;
    ItemRowsModel* model_ = nullptr;
    std::optional<OrganizerPresenter::BeforeCard> shown_;
};

// The folder after the moves: a group per destination folder, then what stays. Opening and
// closing groups is the page's state: the card asks for it through expandedChanged.
class AfterCard : public Card {
    Q_OBJECT
public:
    explicit AfterCard(QWidget* parent = nullptr);
    void setCard(const OrganizerPresenter::AfterCard& card);
    QTreeView* tree() const { return tree_; }
    Button* toggle() const { return toggle_; }

signals:
    // The groups the user opened or closed, or Expand all / Collapse all.
    void expandedChanged(const std::set<std::string>& expanded);

private:
    void rebuild(const OrganizerPresenter::AfterCard& card);
    std::set<std::string> openPaths() const;

    Label* count_ = nullptr;
    Button* toggle_ = nullptr;
    Label* folder_ = nullptr;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    std::optional<OrganizerPresenter::AfterCard> shown_;
    bool applying_ = false;
};

// The file table's rows in the presenter's order; the tick column asks the page to (un)tick.
class OrganizerTableModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<OrganizerPresenter::TableRow> rows);
    const std::vector<OrganizerPresenter::TableRow>& rows() const { return rows_; }
    static OrganizerPresenter::Column column(int section);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<OrganizerPresenter::TableRow> rows_;
};

} // namespace quillmere
