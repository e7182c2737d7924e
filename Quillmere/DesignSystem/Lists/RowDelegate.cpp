/*
 * Paints the cells of a list table and answers their size hints and tooltips. All content comes
 * from the index through Qt's roles and those in Roles.h, while the hovered row is asked of a
 * callback at each paint. A cell is built up in order: the selection or hover band, the icon, the
 * text, then the badge, each step narrowing the room left for the text. The size hint adds up the
 * same paddings and gaps, so a change to the layout in one must be made in the other.
 */
#include "DesignSystem/Lists/RowDelegate.h"

#include <cmath>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QToolTip>

#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/StatusStyle.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kPadX = 8;
constexpr int kIconGap = 6;
constexpr double kRadius = 6;
constexpr int kBadgePadX = 5;
constexpr int kBadgeGap = 8;

// Where the cell sits in its row, so the band's ends are rounded only at the row's ends.
struct Ends {
    // Outside a QTableView the defaults stand, and a cell is rounded at both ends as if it were a
    // whole row.
    bool first = true;
    bool last = true;
};

Ends ends(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* table = qobject_cast<const QTableView*>(option.widget);
    if (!table) return {};
    const QHeaderView* header = table->horizontalHeader();
    int firstVisual = -1, lastVisual = -1;
    // Counted in visual order, since columns can be moved, and past hidden ones: with four unmoved
    // columns and the first hidden, the ends are 1 and 3.
    for (int v = 0; v < header->count(); ++v) {
        if (header->isSectionHidden(header->logicalIndex(v))) continue;
        if (firstVisual < 0) firstVisual = v;
        lastVisual = v;
    }
    const int visual = header->visualIndex(index.column());
    return {visual == firstVisual, visual == lastVisual};
}

} // namespace

// The callback may be empty; paint then treats no row as hovered. ListTable's returns -1 when the
// pointer is over no row, which matches no index.
RowDelegate::RowDelegate(std::function<int()> hoveredRow, QObject* parent)
    : QStyledItemDelegate(parent), hoveredRow_(std::move(hoveredRow)) {}

// The first role that answers wins: a hue overrides a foreground, and only with neither does the
// displayed text decide. The integers are cast unchecked, so a row must give real Hue and
// Foreground values.
QColor RowDelegate::textColor(const QModelIndex& index) {
    if (const QVariant hue = index.data(Roles::hue); hue.isValid()) return Theme::shared().text(static_cast<Hue>(hue.toInt()));
    if (const QVariant fg = index.data(Roles::foreground); fg.isValid())
        return foregroundColor(static_cast<Foreground>(fg.toInt()));
    return foregroundColor(figureForeground(index.data(Qt::DisplayRole).toString()));
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view uses one painter for many cells, so the font, pen and render hint set here must not
    // carry over.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::shared().isDark();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = hoveredRow_ && hoveredRow_() == index.row();
    if (selected || hovered) {
        // A middle cell spanning 100 to 180 gets a band from 88 to 192; clipped to the cell, its
        // rounded corners fall outside and the edges meet the neighbours' straight. The 1 px inset
        // above and below keeps the bands of adjacent rows apart.
        const Ends e = ends(option, index);
        // Cells of one row meet; the band's rounded ends reach beyond a cell's edge and are clipped.
        QRectF band = QRectF(option.rect).adjusted(e.first ? 0.5 : -kRadius * 2, 1, e.last ? -0.5 : kRadius * 2, -1);
        QPainterPath shape;
        shape.addRoundedRect(band, kRadius, kRadius);
        painter->save();
        // Intersecting keeps whatever clip the view has already set, and the inner save and
        // restore free the icon and text from this one.
        painter->setClipRect(option.rect, Qt::IntersectClip);
        painter->fillPath(shape, selected ? Theme::selectionWash(dark) : Theme::withAlpha(Theme::primary(dark), 0.05));
        painter->restore();
    }

    QRect area = option.rect.adjusted(kPadX, 0, -kPadX, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    // A 30 px row gives min(24, 20) = 20; a 24 px row shrinks the icon to 18.
    const int iconSize = std::min(area.height() - 6, 20);
    if (decoration.isValid()) {
        const QRect iconRect(area.left(), area.top() + (area.height() - iconSize) / 2, iconSize, iconSize);
        if (decoration.canConvert<QIcon>()) decoration.value<QIcon>().paint(painter, iconRect);
        else if (decoration.canConvert<QPixmap>()) painter->drawPixmap(iconRect, decoration.value<QPixmap>());
        // Any valid decoration takes this space, even one that is neither icon nor pixmap, just as
        // sizeHint counts it.
        area.setLeft(area.left() + iconSize + kIconGap);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant align = index.data(Qt::TextAlignmentRole);
    const int flags = (align.isValid() ? align.toInt() : int(Qt::AlignLeft)) | Qt::AlignVCenter | Qt::TextSingleLine;
    const QString badge = index.data(Roles::badge).toString();
    const QFont badgeFont = Theme::font(TextStyle::caption2);
    // In an area 100 wide, a badge text of 10 makes a capsule of 10 + 2 * 5 = 20, so the cell's
    // text gets 100 - 20 - 8 = 72.
    const int badgeWidth = badge.isEmpty() ? 0 : QFontMetrics(badgeFont).horizontalAdvance(badge) + 2 * kBadgePadX;
    // The text gives way to the badge, which stays whole.
    const int room = std::max(0, area.width() - (badgeWidth > 0 ? badgeWidth + kBadgeGap : 0));
    const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, room);
    painter->setFont(option.font);
    painter->setPen(textColor(index));
    painter->drawText(area, flags, shown);
    if (badgeWidth > 0) {
        const int textWidth = option.fontMetrics.horizontalAdvance(shown);
        const int height = QFontMetrics(badgeFont).height() + 2;
        const QRectF capsule(area.left() + textWidth + kBadgeGap, area.top() + (area.height() - height) / 2.0,
                             badgeWidth, height);
        QPainterPath shape;
        shape.addRoundedRect(capsule, height / 2.0, height / 2.0);
        painter->fillPath(shape, Theme::withAlpha(Theme::primary(dark), dark ? 0.14 : 0.08));
        painter->setFont(badgeFont);
        painter->setPen(Theme::secondary(dark));
        painter->drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, badge);
    }
    painter->restore();
}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
    // Other help events, such as What's This, keep Qt's handling.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Names from outside (a process called "<b>x</b>") must not be read as markup.
    const QString text = index.data(Qt::ToolTipRole).toString();
    // An empty text takes down a tip still open from another cell.
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(event->globalPos(), plainToolTip(text), view, option.rect);
    // Handled even without a text, so the base class never gets to show the raw string.
    return true;
}

// A text 50.3 wide gives 51 + 16 = 67; an icon adds 26 and a badge text of 10 adds 10 + 10 + 8 =
// 28, 121 in all. Taking off the same parts in paint leaves 51 for the text, so it is not elided.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // Rounded up: a column sized to its text must not cut it for a fraction of a pixel.
    int w = static_cast<int>(std::ceil(QFontMetricsF(option.font, option.widget).horizontalAdvance(text))) + 2 * kPadX;
    // The largest icon paint draws is reserved, whatever the row's height.
    if (index.data(Qt::DecorationRole).isValid()) w += 20 + kIconGap;
    if (const QString badge = index.data(Roles::badge).toString(); !badge.isEmpty())
        w += QFontMetrics(Theme::font(TextStyle::caption2)).horizontalAdvance(badge) + 2 * kBadgePadX + kBadgeGap;
    return {w, option.fontMetrics.height() + 12};
}

} // namespace quillmere

#include "moc_RowDelegate.cpp"
