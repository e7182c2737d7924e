#include "DesignSystem/Lists/ListTable.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>

#include "DesignSystem/Lists/ListHeader.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/Lists/RowDelegate.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr int kRowHeight = 30;
}

ListTable::ListTable(QWidget* parent) : QTableView(parent) {
    header_ = new ListHeader(this);
    setHorizontalHeader(header_);
    header_->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setWordWrap(false);
    setFont(Theme::font(TextStyle::callout));
    setItemDelegate(new RowDelegate([this] { return hovered_; }, this));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    MinimalScroller::apply(this);

    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSortRole(Roles::sort);
    proxy_->setDynamicSortFilter(true);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    QTableView::setModel(proxy_);
    setSortingEnabled(true);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        emit rowActivated(index.data(Roles::key).toString().toStdString());
    });
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        emit rowActivated(index.data(Roles::key).toString().toStdString());
    });
    connect(&Theme::shared(), &Theme::changed, this, &ListTable::restyle);
    restyle();
}

void ListTable::setSourceModel(QAbstractItemModel* source) { proxy_->setSourceModel(source); }

void ListTable::setSortable(int column, bool sortable) { header_->setSortable(column, sortable); }

void ListTable::setRowHeight(int height) { verticalHeader()->setDefaultSectionSize(height); }

std::optional<std::string> ListTable::selectedKey() const {
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) return std::nullopt;
    return rows.front().data(Roles::key).toString().toStdString();
}

bool ListTable::selectKey(const std::string& key) {
    const QString wanted = QString::fromStdString(key);
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        const QModelIndex index = proxy_->index(r, 0);
        if (index.data(Roles::key).toString() != wanted) continue;
        selectRow(r);
        return true;
    }
    return false;
}

void ListTable::setHovered(int row) {
    if (row == hovered_) return;
    hovered_ = row;
    viewport()->update();
}

void ListTable::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()).row());
    QTableView::mouseMoveEvent(event);
}

void ListTable::leaveEvent(QEvent* event) {
    setHovered(-1);
    QTableView::leaveEvent(event);
}

void ListTable::restyle() {
    // Text of the edit cursor and the style's own bits follow the scheme; the cells are ours.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::shared().primary());
    // The style's own row highlight stays away: the delegate draws the selection.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, Qt::transparent);
        p.setColor(group, QPalette::HighlightedText, Theme::shared().primary());
    }
    setPalette(p);
    viewport()->update();
    header_->viewport()->update();
}

} // namespace quillmere
