#include "DesignSystem/Lists/ListTable.h"

#include <algorithm>
#include <utility>

#include <QAccessible>
#include <QCollator>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>

#include "DesignSystem/Access/ChildFocus.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/Lists/ListHeader.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/Lists/RowDelegate.h"
#include "DesignSystem/Lists/RowFocus.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kRowHeight = 30;

// Numbers as numbers, text in the language's order whatever its case; equal values in the order
// the presenter gave (Roles::order), in either direction, not the order the rows happened to come in.
class SortProxy final : public QSortFilterProxyModel {
public:
    explicit SortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::AccessibleDescriptionRole || !(flags(index) & Qt::ItemIsUserCheckable))
            return QSortFilterProxyModel::data(index, role);
        const bool checked = QSortFilterProxyModel::data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        return Accessibility::describeTick(QSortFilterProxyModel::data(index, role).toString(), QAccessible::Cell, true, checked);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(sortRole());
        const QVariant b = right.data(sortRole());
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
            if (const int c = collator_.compare(a.toString(), b.toString()); c != 0) return c < 0;
        } else if (QSortFilterProxyModel::lessThan(left, right)) {
            return true;
        } else if (QSortFilterProxyModel::lessThan(right, left)) {
            return false;
        }
        const QVariant ra = left.data(Roles::order);
        const QVariant rb = right.data(Roles::order);
        if (!ra.isValid() || !rb.isValid()) return false;
        // Descending sorts ask lessThan(right, left): turned round, ties still come in order.
        return sortOrder() == Qt::AscendingOrder ? ra.toLongLong() < rb.toLongLong() : ra.toLongLong() > rb.toLongLong();
    }

private:
    QCollator collator_;
};

} // namespace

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

    proxy_ = new SortProxy(this);
    proxy_->setSortRole(Roles::sort);
    proxy_->setDynamicSortFilter(true);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    QTableView::setModel(proxy_);
    setSortingEnabled(true);
    RowFocus::apply(this);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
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

// Qt hands the place of a current row that goes to the row below it (else above) by selecting that
// row: one the user never chose (another process) would stand selected, shown and heard so, while
// the page knows of no choice. The place moves on; the selection goes with its row. A reader told
// now would ask about a cell that the removal, or the re-sort that comes with the same tick, is
// about to unmake: it hears of the row that took the place once the update is over.
void ListTable::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    const QModelIndex current = currentIndex();
    if (selectionModel() && current.isValid() && current.parent() == parent && current.row() >= start && current.row() <= end) {
        // The row that will stand where the current one stood, else the last below, else the one above.
        int heir = std::min(end + 1 + current.row() - start, model()->rowCount(parent) - 1);
        if (heir <= end) heir = start - 1;
        if (heir >= 0) {
            handingOn_ = true;
            selectionModel()->setCurrentIndex(model()->index(heir, current.column(), parent), QItemSelectionModel::NoUpdate);
            handingOn_ = false;
            if (hasFocus() && !std::exchange(heirUntold_, true))
                QMetaObject::invokeMethod(this, &ListTable::tellHeir, Qt::QueuedConnection);
        }
    }
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void ListTable::tellHeir() {
    if (std::exchange(heirUntold_, false) && hasFocus() && currentIndex().isValid()) ChildFocus::announce(this);
}

// Qt tells a screen reader nothing when a cell's tick changes: the tick of the row the keyboard
// rests on (Space, a click on its box) is announced as a change of its state.
void ListTable::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QTableView::dataChanged(topLeft, bottomRight, roles);
    if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole)) return;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() < topLeft.row() || current.row() > bottomRight.row()) return;
    const std::vector<QVariant> was = std::exchange(ticks_, ticksOf(current));
    if (!QAccessible::isActive() || was.size() != ticks_.size()) return;
    auto* table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    for (size_t column = 0; cells && column < ticks_.size(); ++column) {
        if (ticks_[column] == was[column]) continue;
        QAccessibleInterface* cell = cells->cellAt(current.row(), static_cast<int>(column));
        if (!cell) continue;
        // Its description says whether it is ticked: told first, so the tick is heard with it.
        QAccessibleEvent described(cell, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
        QAccessible::State ticked;
        ticked.checked = true;
        QAccessibleStateChangeEvent changed(cell, ticked);
        QAccessible::updateAccessibility(&changed);
    }
}

void ListTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Qt tells a screen reader the new current cell took the focus, also while the table has
    // none: a row that left under a tick hands its place on, and the reader hears a cell of a
    // table it is not in (gone again by the time it asks). Where it has, the reader hears of the
    // row handed a leaving row's place once the leaving row is gone (rowsAboutToBeRemoved).
    if (hasFocus() && !handingOn_) {
        heirUntold_ = false; // heard as it is now
        QTableView::currentChanged(current, previous);
    } else {
        QAbstractItemView::currentChanged(current, previous);
    }
    ticks_ = ticksOf(current);
}

// The tick of each cell of `index`'s row, invalid where a cell has none.
std::vector<QVariant> ListTable::ticksOf(const QModelIndex& index) const {
    std::vector<QVariant> out;
    if (!index.isValid()) return out;
    for (int c = 0; c < model()->columnCount(index.parent()); ++c)
        out.push_back(model()->index(index.row(), c, index.parent()).data(Qt::CheckStateRole));
    return out;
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

// Return on the current row; not Qt's activated(), which a double click (and a single one, where
// the desktop activates on one click) sends after the click already did.
void ListTable::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        // Once for a held key: its repeats would open and close a row's detail on and on.
        if (!PressKeys::isRepeat(event)) emit rowActivated(currentIndex().data(Roles::key).toString().toStdString());
        return event->accept();
    }
    QTableView::keyPressEvent(event);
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

#include "moc_ListTable.cpp"
