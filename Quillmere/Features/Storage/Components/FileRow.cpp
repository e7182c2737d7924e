/*
 * Draws a storage row directly with the painter and turns mouse events on it into actions, keeping
 * no widget per row. Painting, clicks and tooltips measure the row through the same layout call
 * with the same size column width, so a hit test finds a button where it was drawn. Mouse clicks,
 * menu entries and the list's keys all end in one of the two perform overloads, which call
 * FileActions or emit a signal with the row's path. The pressed part and index are the state
 * carried between events: a press sets them, and the next release compares and clears them.
 */
#include "Features/Storage/Components/FileRow.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "DesignSystem/Bars.h"
#include "DesignSystem/CheckBox.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/FileActions.h"
#include "Features/Storage/Components/FileIcon.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Components/KindChip.h"
#include "Features/Storage/Components/KindColor.h"

namespace quillmere {

namespace P = FileRowPresenter;

namespace {

struct Fonts {
    QFont name = Theme::valueFont();
    QFont subtitle = Theme::font(TextStyle::caption);
    QFont size = Theme::font(TextStyle::body, QFont::DemiBold);
    QFont date = Theme::font(TextStyle::caption2);
    // Members are initialised in the order they are declared, so the metrics must stay below the
    // fonts they measure.
    QFontMetricsF nameMetrics{name}, subtitleMetrics{subtitle}, sizeMetrics{size}, dateMetrics{date};
};

// Built on the first call and kept for the life of the program, since painting, sizing and hit
// testing all need it. That first call must come after the application object exists, as fonts and
// metrics depend on it.
const Fonts& fonts() {
    static const Fonts f;
    return f;
}

// Gives the model's own item, not a copy, so the pointer must not be used after the rows may have
// changed. Null for an invalid index or when the role holds no such pointer.
const FileRowItem* itemAt(const QModelIndex& index) {
    return index.isValid() ? index.data(FileRowModel::itemRole).value<const FileRowItem*>() : nullptr;
}

// The widest of the minimum, the size and the date line. Whatever goes to P::layout must use this
// width, or the drawn parts and the clickable ones drift apart.
double sizeColumnWidth(const P::Texts& texts) {
    const Fonts& f = fonts();
    // At least as wide as a long size, so the bars of neighbouring rows end level.
    static const double minimum = f.sizeMetrics.horizontalAdvance(QStringLiteral("888.88 MB"));
    double w = std::max(minimum, f.sizeMetrics.horizontalAdvance(qs(texts.size)));
    if (texts.dateLine) w = std::max(w, f.dateMetrics.horizontalAdvance(qs(*texts.dateLine)));
    return w;
}

// Layout boxes count from the row's top left corner; this moves them to the view's coordinates.
QRectF box(const P::Box& b, const QPoint& origin) { return {origin.x() + b.x, origin.y() + b.y, b.width, b.height}; }

} // namespace

FileRow::FileRow(QObject* parent, QDBusConnection bus) : QStyledItemDelegate(parent), bus_(std::move(bus)) {}

// The tallest of the name block, the size block, the icon and a button, plus padding above and
// below, rounded up so that 51.2 becomes 52 and nothing is cut. The date line is counted even for
// a row without a date, so the height depends on the subtitle alone; the list relies on that when
// it adds up its content height.
int FileRow::rowHeight(bool hasSubtitle) {
    const Fonts& f = fonts();
    // The same sum as blockHeight in paint; a line added to one must be added to the other.
    const double names = f.nameMetrics.height() + (hasSubtitle ? P::kLineSpacing + f.subtitleMetrics.height() : 0) +
                         P::kLineSpacing + P::kBarHeight;
    const double sizes = f.sizeMetrics.height() + 2 + f.dateMetrics.height();
    const double content = std::max({names, sizes, P::kIcon, P::kButton});
    return static_cast<int>(std::ceil(content + 2 * P::kPaddingY));
}

QSize FileRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const FileRowItem* item = itemAt(index);
    return {200, rowHeight(item && item->row.subtitle.has_value())};
}

// Uses only the rect's width and height: the result is relative to the row's corner, so callers
// subtract the rect's top left from a mouse position first. The texts are built here just to find
// the size column's width.
P::Geometry FileRow::geometry(const FileRowItem& item, const QRect& rect, uint64_t maxBytes, bool showKind) {
    const P::Texts texts = P::present(item, maxBytes, showKind, Clock::now());
    return P::layout(item, rect.width(), rect.height(), sizeColumnWidth(texts));
}

void FileRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const FileRowItem* item = itemAt(index);
    if (!item) return;
    const uint64_t maxBytes = index.data(FileRowModel::maxBytesRole).toULongLong();
    const bool showKind = index.data(FileRowModel::showKindRole).toBool();
    const P::Texts texts = P::present(*item, maxBytes, showKind, Clock::now());
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool dark = Theme::shared().isDark();
    const Fonts& f = fonts();
    const QRect r = option.rect;
    const QPoint o = r.topLeft();
    // Icons and symbols are requested at the device's pixel ratio, so they stay sharp on a scaled
    // screen.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const P::Geometry g = P::layout(*item, r.width(), r.height(), sizeColumnWidth(texts));

    // The view goes on using this painter for other rows, so the font, pen, opacity and render
    // hint set below must not outlast this one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (P::tinted(*item, hovered)) {
        QPainterPath back;
        back.addRoundedRect(QRectF(r), P::kCornerRadius, P::kCornerRadius);
        painter->fillPath(back, Theme::withAlpha(Theme::primary(dark), P::kTintOpacity));
    }

    if (g.tick && texts.tickSymbol) {
        const bool on = *texts.tickSymbol == "checkmark.circle.fill";
        const QRectF tick = box(*g.tick, o);
        CheckBox::paint(*painter, tick.adjusted(1, 1, -1, -1), on ? CheckBox::State::on : CheckBox::State::off, dark,
                        CheckBox::Shape::round);
    }

    const QIcon icon = FileIcon::image(item->row.path, item->row.isDirectory, item->row.isPackage);
    const QRectF iconBox = box(g.icon, o);
    painter->drawPixmap(iconBox.toRect(), icon.pixmap(QSize(static_cast<int>(P::kIcon), static_cast<int>(P::kIcon)), dpr));

    // The name column, centred as a block: name (and chip), subtitle, bar.
    const QRectF text = box(g.text, o);
    const double blockHeight = f.nameMetrics.height() + (texts.subtitle ? P::kLineSpacing + f.subtitleMetrics.height() : 0) +
                               P::kLineSpacing + P::kBarHeight;
    // With a row 60 high and a block of 44, the name starts 8 below the row's top.
    double y = r.y() + (r.height() - blockHeight) / 2;
    const QString fullName = qs(texts.name);
    const double chipWidth = texts.chip ? KindChip::size(*texts.chip).width() : 0;
    // The chip is dropped whole when it does not fit beside the name. When it stays, the name
    // gives up the chip's width and the gap: with a column of 200, a chip of 40 and a gap of 6, it
    // is cut to 154.
    const bool chip = texts.chip && P::chipFits(f.nameMetrics.horizontalAdvance(fullName), chipWidth, text.width());
    const double nameRoom = std::max(0.0, text.width() - (chip ? chipWidth + P::kChipGap : 0));
    const QString name = f.nameMetrics.elidedText(fullName, Qt::ElideMiddle, nameRoom);
    painter->setFont(f.name);
    painter->setPen(Theme::primary(dark));
    painter->drawText(QRectF(text.x(), y, nameRoom + 1, f.nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (chip) {
        // Measured again after the cut, so the chip follows the name as drawn and not the end of
        // the column.
        const double nameWidth = f.nameMetrics.horizontalAdvance(name);
        KindChip::paint(*painter, text.x() + nameWidth + P::kChipGap, y + f.nameMetrics.height() / 2, *texts.chip, dark);
    }
    y += f.nameMetrics.height();
    if (texts.subtitle) {
        y += P::kLineSpacing;
        painter->setFont(f.subtitle);
        painter->setPen(Theme::secondary(dark));
        painter->drawText(QRectF(text.x(), y, text.width() + 1, f.subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          f.subtitleMetrics.elidedText(qs(*texts.subtitle), Qt::ElideLeft, text.width()));
        y += f.subtitleMetrics.height();
    }
    y += P::kLineSpacing;
    // The size bar, track and fill alike, a little faded.
    painter->setOpacity(P::kBarOpacity);
    UsageBar::paint(*painter, QRectF(text.x(), y, text.width(), P::kBarHeight), texts.fraction, color(texts.barColor, dark), dark);
    // Back to full strength, or the size and date would be faded like the bar.
    painter->setOpacity(1);

    // The size column, right-aligned.
    const QRectF size = box(g.size, o);
    // Centred apart from the name column. With line heights of 16 and 12 the block is 30 and
    // starts 15 down a 60 high row; without a date, the size alone starts at 22.
    const double sizeBlock = f.sizeMetrics.height() + (texts.dateLine ? 2 + f.dateMetrics.height() : 0);
    double sy = r.y() + (r.height() - sizeBlock) / 2;
    painter->setFont(f.size);
    painter->setPen(Theme::primary(dark));
    // The spare pixel is added on the left, so the right edge stays where the layout put it.
    painter->drawText(QRectF(size.x() - 1, sy, size.width() + 1, f.sizeMetrics.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      qs(texts.size));
    if (texts.dateLine) {
        sy += f.sizeMetrics.height() + 2;
        painter->setFont(f.date);
        painter->setPen(Theme::secondary(dark));
        painter->drawText(QRectF(size.x() - 1, sy, size.width() + 1, f.dateMetrics.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          qs(*texts.dateLine));
    }

    painter->setOpacity(hovered ? 1.0 : P::kRestingOpacity);
    const QColor ink = Theme::secondary(dark);
    for (const auto& [part, b] : g.buttons) {
        const QRectF square = box(b, o);
        const double inset = (P::kButton - P::kButtonSymbol) / 2;
        painter->drawPixmap(QPointF(square.x() + inset, square.y() + inset),
                            Symbols::pixmap(P::symbol(part), ink, static_cast<int>(P::kButtonSymbol), dpr));
    }

    // The row the keyboard is on: a ring in the focus colour just inside the row's shape.
    if (const auto* list = qobject_cast<const FileRowList*>(option.widget); list && list->showsFocus(index)) {
        // The buttons may have left the painter at their resting opacity, which would fade the
        // ring.
        painter->setOpacity(1);
        painter->setPen(QPen(Theme::focusEdge(dark), 2));
        painter->setBrush(Qt::NoBrush);
        // A 2 px pen covers 1 px on either side of its path, so the inset of 1 keeps the whole
        // stroke inside the row, and the radius shrinks by the same 1 to follow the corner.
        painter->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), P::kCornerRadius - 1, P::kCornerRadius - 1);
    }
    painter->restore();
}

// A button acts on release, and only if the release lands on the same part of the same row as the
// press: pressing "remove" on one row and letting go over the next does nothing. Returning true
// tells the view the event was used.
bool FileRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const FileRowItem* item = itemAt(index);
    if (!item) return false;
    const P::Geometry g = geometry(*item, option.rect, index.data(FileRowModel::maxBytesRole).toULongLong(),
                                   index.data(FileRowModel::showKindRole).toBool());
    const QPointF at = mouse->position() - QPointF(option.rect.topLeft());
    const P::Part part = P::hit(g, at.x(), at.y());

    if (type == QEvent::MouseButtonRelease) {
        // The persistent index follows its row when others are inserted or removed above it, and
        // turns invalid if the row itself goes, so it then matches nothing.
        const bool act = part != P::Part::none && part == pressedPart_ && QModelIndex(pressedIndex_) == index;
        // Cleared before acting, because a signal's handler may change the rows or run a dialog
        // before perform returns.
        pressedPart_ = P::Part::none;
        pressedIndex_ = QPersistentModelIndex();
        if (act) perform(part, index);
        return act;
    }
    // The second press of a double click on a button is another press of that button.
    if (part != P::Part::none) {
        pressedPart_ = part;
        pressedIndex_ = index;
        return true;
    }
    if (type == QEvent::MouseButtonDblClick) {
        perform(P::doubleClick(*item), index);
        return true;
    }
    return false; // a single click on the row itself does nothing
}

bool FileRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) {
    const FileRowItem* item = itemAt(index);
    if (!item || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const P::Geometry g = geometry(*item, option.rect, index.data(FileRowModel::maxBytesRole).toULongLong(),
                                   index.data(FileRowModel::showKindRole).toBool());
    const QPoint at = event->pos() - option.rect.topLeft();
    const std::string_view tip = P::tooltip(P::hit(g, at.x(), at.y()));
    // Nothing to say at this spot: a tip still showing from a neighbouring button is taken down,
    // and the event counts as handled.
    if (tip.empty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), qs(tip).toHtmlEscaped(), view);
    return true;
}

// The caller shows the menu and sees to its deletion; until then it belongs to the given parent.
QMenu* FileRow::menu(const QModelIndex& index, QWidget* parent) {
    const FileRowItem* item = itemAt(index);
    if (!item) return nullptr;
    auto* menu = new QMenu(parent);
    // Rows can change while the menu is open. The persistent index keeps to the same row, and an
    // entry chosen after that row has gone does nothing.
    const QPersistentModelIndex row(index);
    for (const P::MenuEntry& entry : P::menu(*item)) {
        if (entry.separatorBefore) menu->addSeparator();
        QAction* action = menu->addAction(qs(entry.title));
        connect(action, &QAction::triggered, this, [this, row, which = entry.action] {
            if (row.isValid()) perform(which, row);
        });
    }
    return menu;
}

// Does not ask whether the row offers the part, so callers must pick one that it does. Part::open
// asks the host to open the folder, unlike MenuAction::open, which starts the default application.
void FileRow::perform(P::Part part, const QModelIndex& index) {
    const FileRowItem* item = itemAt(index);
    if (!item) return;
    const std::string path = item->row.path; // the row may go while a signal is handled
    switch (part) {
    case P::Part::tick: emit toggleRequested(qdata(path)); break;
    case P::Part::reveal: FileActions::reveal(path, bus_); break;
    case P::Part::remove: emit removeRequested(qdata(path)); break;
    case P::Part::open: emit openRequested(qdata(path)); break;
    case P::Part::none: break;
    }
}

void FileRow::perform(P::MenuAction action, const QModelIndex& index) {
    const FileRowItem* item = itemAt(index);
    if (!item) return;
    // Copied for the same reason as in the overload above: a handler may replace the rows and the
    // item with them.
    const std::string path = item->row.path;
    switch (action) {
    case P::MenuAction::reveal: FileActions::reveal(path, bus_); break;
    case P::MenuAction::open: FileActions::open(path); break;
    case P::MenuAction::copyPath: FileActions::copyPath(path); break;
    case P::MenuAction::openFolder: emit openRequested(qdata(path)); break;
    case P::MenuAction::remove: emit removeRequested(qdata(path)); break;
    }
}

} // namespace quillmere

#include "moc_FileRow.cpp"
