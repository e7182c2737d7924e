#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>

#include "Features/Storage/Components/FileRowData.h"

namespace quillmere {

// The rows of a storage file list, for a FileRowList (or any view with the FileRow delegate).
// One entry per item; the delegate reads each row through `itemRole` and the list's size bar
// scale and chip switch through `maxBytesRole` and `showKindRole`.
class FileRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int itemRole = Qt::UserRole + 40;     // const FileRowItem*
    static constexpr int maxBytesRole = Qt::UserRole + 41; // qulonglong
    static constexpr int showKindRole = Qt::UserRole + 42; // bool

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row (a reset: the view scrolls back to the top).
    void setItems(std::vector<FileRowItem> items);
    const std::vector<FileRowItem>& items() const { return items_; }
    const FileRowItem* item(int row) const;
    int rowOf(const std::string& path) const; // -1 when absent

    // The size that fills a row's bar; the hosts' lists pass their largest row.
    void setMaxBytes(uint64_t maxBytes);
    uint64_t maxBytes() const { return maxBytes_; }
    void setShowKind(bool show);
    bool showKind() const { return showKind_; }

    // Marks the selectable rows whose path is in `selected` and clears the others; only rows
    // that change are announced.
    void setSelection(const std::set<std::string>& selected);
    // Takes one row out, leaving the rest (and the view's scroll) in place.
    bool remove(const std::string& path);
    // Every row has a subtitle, or none has: all rows are one height.
    bool uniformHeights() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void reindex();

    std::vector<FileRowItem> items_;
    std::unordered_map<std::string, int> rows_; // path → row
    uint64_t maxBytes_ = 0;
    bool showKind_ = true;
};

} // namespace quillmere

Q_DECLARE_METATYPE(const quillmere::FileRowItem*)
