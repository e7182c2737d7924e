#include "Features/Storage/Components/FileRowList.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "DesignSystem/MinimalScroller.h"
#include "Features/Storage/Components/FileRow.h"
#include "Features/Storage/Components/FileRowModel.h"

namespace quillmere {

FileRowList::FileRowList(QWidget* parent, QDBusConnection bus)
    : QListView(parent), model_(new FileRowModel(this)), delegate_(new FileRow(this, std::move(bus))) {
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    MinimalScroller::apply(this);
    connect(delegate_, &FileRow::toggleRequested, this, &FileRowList::toggleRequested);
    connect(delegate_, &FileRow::openRequested, this, &FileRowList::openRequested);
    connect(delegate_, &FileRow::removeRequested, this, &FileRowList::removeRequested);
    connect(model_, &QAbstractItemModel::modelReset, this, &FileRowList::rowsChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &FileRowList::rowsChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &FileRowList::rowsChanged);
}

void FileRowList::setGrowsWithContent(bool grows) {
    grows_ = grows;
    setVerticalScrollBarPolicy(grows ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, grows ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    rowsChanged();
}

void FileRowList::setBottomInset(int inset) { setViewportMargins(0, 0, 0, std::max(0, inset)); }

int FileRowList::contentHeight() const {
    if (model_->uniformHeights())
        return model_->rowCount() * (model_->items().empty() ? 0 : FileRow::rowHeight(model_->items().front().row.subtitle.has_value()));
    int height = 0;
    for (const auto& item : model_->items()) height += FileRow::rowHeight(item.row.subtitle.has_value());
    return height;
}

void FileRowList::rowsChanged() {
    // One height for all rows lets the view lay out thousands without asking each.
    setUniformItemSizes(model_->uniformHeights());
    if (grows_) setFixedHeight(contentHeight());
    updateGeometry();
}

// A scrolling list asks for a few rows and takes what its host gives.
QSize FileRowList::sizeHint() const { return {400, grows_ ? contentHeight() : 4 * FileRow::rowHeight(true)}; }

QSize FileRowList::minimumSizeHint() const { return {200, grows_ ? contentHeight() : FileRow::rowHeight(true)}; }

void FileRowList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    std::unique_ptr<QMenu> menu(delegate_->menu(index, this));
    if (!menu) return;
    menu->exec(event->globalPos());
}

} // namespace quillmere

#include "moc_FileRowList.cpp"
