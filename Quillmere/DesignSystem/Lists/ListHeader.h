#pragma once

#include <set>

#include <QHeaderView>

namespace quillmere {

// The column titles of a ListTable: caption-sized, muted, the sorted column in the primary colour
// with a chevron for its order. A click on a sortable column sorts by it (again: the other order);
// a column marked unsortable ignores clicks.
class ListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ListHeader(QWidget* parent = nullptr);

    void setSortable(int column, bool sortable);
    bool isSortable(int column) const { return !unsortable_.contains(column); }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::set<int> unsortable_;
};

} // namespace quillmere
