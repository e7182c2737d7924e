#pragma once

#include <functional>

#include <QStyledItemDelegate>

namespace quillmere {

// Paints the cells of a ListTable from Theme: a rounded band under the hovered and the selected
// row, text in the role's foreground (Roles::foreground, Roles::hue; "Unavailable" muted), elided
// at the end, with an optional icon before it and an optional badge (Roles::badge) after it. Rows
// are one line high.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `hoveredRow` tells which row the pointer is over (the table tracks it for whole rows).
    explicit RowDelegate(std::function<int()> hoveredRow, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell's Qt::ToolTipRole shown as plain text.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The text colour a cell is drawn in now.
    static QColor textColor(const QModelIndex& index);

private:
    std::function<int()> hoveredRow_;
};

} // namespace quillmere
