/*
 * Draws the column titles by hand and keeps clicks on unsortable columns from reaching
 * QHeaderView. The model supplies each title and its alignment, and Qt's sort indicator says which
 * column gets the chevron. The set that setSortable fills governs both the painting and the mouse
 * handlers. No rows are sorted here: presses on sortable columns go on to the base class, which
 * moves the indicator.
 */
#include "DesignSystem/Lists/ListHeader.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
// Equal to kPadX in RowDelegate.cpp, so a title lines up with the text of its cells; change the
// two together.
constexpr int kHeaderPadX = 8;
constexpr int kChevron = 9;
constexpr int kHeaderHeight = 26;
} // namespace

ListHeader::ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFont(Theme::font(TextStyle::caption, QFont::DemiBold));
    setFixedHeight(kHeaderHeight);
    // The header paints on its viewport, so that is the widget to update.
    connect(&Theme::shared(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

// Only the exceptions are stored: a column never named here is sortable. The number is the logical
// index, so the setting follows a column that is moved.
void ListHeader::setSortable(int column, bool sortable) {
    if (sortable) unsortable_.erase(column);
    else unsortable_.insert(column);
}

QSize ListHeader::sizeHint() const { return {QHeaderView::sizeHint().width(), kHeaderHeight}; }

void ListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    painter->save();
    const bool dark = Theme::shared().isDark();
    // An unsortable column shows no chevron even if the indicator was put on it from code.
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex && isSortable(logicalIndex);
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    // A title stands over its figures: aligned as the column's cells are.
    QVariant alignData = model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole) : QVariant();
    // Without an alignment from the header, the first row's cell decides; an empty table falls
    // back to the default, left.
    if (!alignData.isValid() && model() && model()->rowCount() > 0)
        alignData = model()->index(0, logicalIndex).data(Qt::TextAlignmentRole);
    const int align = alignData.isValid() ? alignData.toInt() : int(defaultAlignment());
    QRect area = rect.adjusted(kHeaderPadX, 0, -kHeaderPadX, 0);
    if (sorted) {
        // The arrow sits beside the title it sorts, on the side away from the column's edge: left
        // of a right-aligned title, right of a left-aligned one.
        const int room = std::max(0, area.width() - kChevron - 4);
        // With an area from 8 to 91 (84 wide), room is 84 - 9 - 4 = 71. A 40 px title puts the
        // chevron at 8 + 40 + 4 = 52 when left-aligned, or at 92 - 40 - 4 - 9 = 39 when
        // right-aligned. A longer title is held to 71 and elided, which leaves the chevron its
        // place.
        const int titleWidth = std::min(fontMetrics().horizontalAdvance(title), room);
        const bool right = align & Qt::AlignRight;
        const int x = right ? area.right() + 1 - titleWidth - 4 - kChevron : area.left() + titleWidth + 4;
        const QPixmap chevron = Symbols::pixmap(sortIndicatorOrder() == Qt::AscendingOrder ? "chevron.up" : "chevron.down",
                                                Theme::primary(dark), kChevron, devicePixelRatioF());
        painter->drawPixmap(QPoint(x, rect.top() + (rect.height() - kChevron) / 2), chevron);
        if (right) area.setLeft(area.right() + 1 - titleWidth);
        else area.setRight(area.left() + titleWidth - 1);
    }
    painter->setFont(font());
    painter->setPen(sorted ? Theme::primary(dark) : Theme::secondary(dark));
    painter->drawText(area, (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                      fontMetrics().elidedText(title, Qt::ElideRight, area.width()));
    // A hairline under the titles.
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::withAlpha(Theme::primary(dark), 0.1));
    painter->restore();
}

// An unsortable column takes no click, so the order stays what it was.
void ListHeader::mousePressEvent(QMouseEvent* event) {
    if (!isSortable(logicalIndexAt(event->position().toPoint()))) return event->accept();
    QHeaderView::mousePressEvent(event);
}

void ListHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (!isSortable(logicalIndexAt(event->position().toPoint()))) return event->accept();
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace quillmere

#include "moc_ListHeader.cpp"
