/*
 * Keeps the rows in a vector beside a hash index from path to row, and answers the views through
 * Qt's list model calls. Replacing the rows and taking one out both rebuild the index before the
 * closing reset or remove signal, so a view that reacts to it finds the two in agreement. The size
 * scale, the chip switch and the ticks change in place and are announced with dataChanged, which
 * leaves the row numbers as they were.
 */
#include "Features/Storage/Components/FileRowModel.h"

#include "DesignSystem/Text.h"
#include "Features/Storage/Components/FileRowPresenter.h"

namespace quillmere {

void FileRowModel::setItems(std::vector<FileRowItem> items) {
    beginResetModel();
    items_ = std::move(items);
    reindex();
    endResetModel();
}

void FileRowModel::reindex() {
    rows_.clear();
    rows_.reserve(items_.size());
    // When two items share a path, emplace keeps the first, so rowOf and remove find the upper
    // one.
    for (size_t i = 0; i < items_.size(); ++i) rows_.emplace(items_[i].row.path, static_cast<int>(i));
}

const FileRowItem* FileRowModel::item(int row) const {
    return row >= 0 && row < static_cast<int>(items_.size()) ? &items_[static_cast<size_t>(row)] : nullptr;
}

int FileRowModel::rowOf(const std::string& path) const {
    const auto it = rows_.find(path);
    return it == rows_.end() ? -1 : it->second;
}

void FileRowModel::setMaxBytes(uint64_t maxBytes) {
    if (maxBytes == maxBytes_) return;
    maxBytes_ = maxBytes;
    // With no rows the last index would be row -1, which is no valid index to announce.
    if (!items_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

void FileRowModel::setShowKind(bool show) {
    if (show == showKind_) return;
    showKind_ = show;
    if (!items_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

void FileRowModel::setSelection(const std::set<std::string>& selected) {
    for (size_t i = 0; i < items_.size(); ++i) {
        FileRowItem& item = items_[i];
        // An item with no tick state cannot be ticked, so it is passed over even when its path is
        // in the set.
        if (!item.selected) continue;
        const bool now = selected.contains(item.row.path);
        if (*item.selected == now) continue;
        item.selected = now;
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed, {Qt::CheckStateRole});
    }
}

bool FileRowModel::remove(const std::string& path) {
    const int row = rowOf(path);
    if (row < 0) return false;
    beginRemoveRows({}, row, row);
    items_.erase(items_.begin() + row);
    // Rows below the erased one move up: after taking out row 1 of four, the old rows 2 and 3 must
    // be found as 1 and 2.
    reindex();
    endRemoveRows();
    return true;
}

bool FileRowModel::uniformHeights() const {
    if (items_.empty()) return true;
    const bool first = items_.front().row.subtitle.has_value();
    for (const auto& item : items_)
        if (item.row.subtitle.has_value() != first) return false;
    return true;
}

int FileRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant FileRowModel::data(const QModelIndex& index, int role) const {
    const FileRowItem* it = item(index.row());
    if (!it || index.parent().isValid()) return {};
    switch (role) {
    // The pointer leads into items_, so it holds only until the next setItems or remove; read it
    // afresh for each use.
    case itemRole: return QVariant::fromValue(it);
    case maxBytesRole: return QVariant::fromValue<qulonglong>(maxBytes_);
    case showKindRole: return showKind_;
    case Qt::DisplayRole: return qs(it->row.name);
    case Qt::AccessibleTextRole:
        return qs(FileRowPresenter::accessibleText(FileRowPresenter::present(*it, maxBytes_, showKind_, Clock::now())));
    default: return {};
    }
}

} // namespace quillmere

#include "moc_FileRowModel.cpp"
