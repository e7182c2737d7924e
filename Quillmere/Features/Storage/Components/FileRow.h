#pragma once

#include <optional>

#include <QDBusConnection>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "Features/Storage/Components/FileRowData.h"
#include "Features/Storage/Components/FileRowPresenter.h"

class QMenu;

namespace quillmere {

// Paints a whole storage file row and answers its clicks, so a list of thousands of items holds
// no widget per row. Left to right: the tick box (selectable rows whose host toggles), the item's
// icon, its name (cut in the middle) with a kind chip, the subtitle (cut at its start, so a
// path's end stays) and a 3 px size bar; then the size and date line; then the action buttons,
// faded while the pointer is elsewhere. A double click opens the folder when the host can, else
// shows the item in Files. Showing, opening and copying the path happen here (FileActions); the
// tick box, "Open folder" and "Remove…" go to the host as signals with the row's path.
//
// Reads each row from a FileRowModel's roles. Use it through FileRowList, which also brings the
// context menu; a view of its own needs mouse tracking, a hover-aware viewport and NoSelection.
class FileRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `bus` is where "Show in Files" asks for the file manager.
    explicit FileRow(QObject* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus());

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // A row's height: with or without its subtitle line.
    static int rowHeight(bool hasSubtitle);
    // Where the parts of the row at `index` lie within `rect`.
    static FileRowPresenter::Geometry geometry(const FileRowItem& item, const QRect& rect, uint64_t maxBytes, bool showKind);

    // The context menu of a row, its entries wired to the row's actions; null for no row.
    QMenu* menu(const QModelIndex& index, QWidget* parent);
    // What a click on a part or a menu entry does, for the row at `index`.
    void perform(FileRowPresenter::Part part, const QModelIndex& index);
    void perform(FileRowPresenter::MenuAction action, const QModelIndex& index);

signals:
    void toggleRequested(const QString& path);
    void openRequested(const QString& path);
    void removeRequested(const QString& path);

private:
    QDBusConnection bus_;
    QPersistentModelIndex pressedIndex_;
    FileRowPresenter::Part pressedPart_ = FileRowPresenter::Part::none;
};

} // namespace quillmere
