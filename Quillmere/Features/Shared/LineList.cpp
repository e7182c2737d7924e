/*
 * Shows a card's rows as a one-column table that a delegate paints by hand. setLines() numbers the
 * rows and gives them to the model; the table sorts by that number, so the order of the vector is
 * the order on screen. When painting, the delegate goes back through lineAt() to the row's
 * ListLine and lays it out from the list's Style. The list's height follows the number of rows,
 * and an empty list is hidden.
 */
#include "Features/Shared/LineList.h"

#include <algorithm>

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kIconGap = 12;
constexpr int kTextGap = 6;
constexpr int kLineGap = 5;
constexpr double kBandRadius = 6;

// Paints a whole row itself, without the base class, so selection and focus get no drawing of
// their own here.
class LineDelegate final : public QStyledItemDelegate {
public:
    explicit LineDelegate(LineList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ListLine* line = list_->lineAt(index);
        // Returns before save(), which keeps save() and restore() in pairs.
        if (!line) return;
        const LineList::Style& style = list_->style();
        const Theme& theme = Theme::shared();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (style.clickable && list_->hoveredRow() == index.row()) {
            QPainterPath band;
            // The band is inset by one pixel at top and bottom, so the bands of neighbouring rows
            // would stand two pixels apart.
            band.addRoundedRect(QRectF(option.rect).adjusted(0.5, 1, -0.5, -1), kBandRadius, kBandRadius);
            p->fillPath(band, Theme::withAlpha(theme.primary(), 0.05));
        }
        // Inside the band's padding when rows are buttons, flush with the card otherwise.
        QRectF area = QRectF(option.rect).adjusted(style.clickable ? 6 : 0, 0, style.clickable ? -6 : 0, 0);
        if (line->icon) {
            const double s = style.iconSize;
            const QRectF icon(area.left(), area.center().y() - s / 2, s, s);
            // The pixmap is asked for at the device's pixel ratio, to stay sharp on scaled
            // screens.
            p->drawPixmap(icon, AppIcon::pixmap(*line->icon, style.iconSize, p->device()->devicePixelRatioF()), QRectF());
            area.setLeft(icon.right() + kIconGap);
        }

        const QFont body = Theme::font(TextStyle::callout, line->weight);
        const QFont figureFont = Theme::font(TextStyle::callout);
        const QFont caption = Theme::font(TextStyle::caption);
        const QFontMetricsF bodyMetrics(body), figureMetrics(figureFont), captionMetrics(caption);
        const double text = std::ceil(std::max(bodyMetrics.height(), figureMetrics.height()));
        // Text, bar and footnote are centred in the row as one block, so its height is needed
        // before drawing starts. With text 17 high and a bar of 4, the block is 17 + 5 + 4 = 26;
        // in a row of 40 it starts at 20 - 13 = 7.
        double block = text;
        if (line->bar) block += kLineGap + style.barHeight;
        if (line->footnote) block += 4 + std::ceil(captionMetrics.height());
        double y = std::round(area.center().y() - block / 2);

        // The figure and its note at the trailing end, then the title and its detail in what is left.
        const QString figure = qs(line->figure);
        const double figureWidth = figureMetrics.horizontalAdvance(figure);
        p->setFont(figureFont);
        // figureForeground() can turn the figure secondary whatever tone the line asks for;
        // otherwise figureTone holds.
        p->setPen(foregroundColor(figureForeground(figure) == Foreground::secondary ? Foreground::secondary : line->figureTone));
        p->drawText(QRectF(area.right() - figureWidth, y, figureWidth, text), Qt::AlignRight | Qt::AlignVCenter, figure);
        // From here on, right is the edge that the note, detail and title must stay left of. An
        // empty figure leaves no gap.
        double right = area.right() - figureWidth - (figure.isEmpty() ? 0 : 8);
        if (line->note) {
            const QString note = qs(*line->note);
            const double w = captionMetrics.horizontalAdvance(note);
            p->setFont(caption);
            p->setPen(foregroundColor(Foreground::tertiary));
            p->drawText(QRectF(right - w, y, w, text), Qt::AlignRight | Qt::AlignVCenter, note);
            right -= w + kTextGap;
        }
        double left = area.left();
        const QString title = qs(line->title);
        std::optional<QString> detail = line->detail ? std::optional(qs(*line->detail)) : std::nullopt;
        const double detailWidth = detail ? captionMetrics.horizontalAdvance(*detail) + kTextGap : 0;
        // The detail's full width is set aside first, so a long title is shortened before the
        // detail is. With left 36, right 206 and a detail of 40 + 6, the title gets 206 - 36 - 6 -
        // 46 = 118. max() keeps the room from going negative in a narrow row.
        const double titleRoom = std::max(0.0, right - left - kTextGap - detailWidth);
        const QString shownTitle = bodyMetrics.elidedText(title, Qt::ElideRight, titleRoom);
        p->setFont(body);
        p->setPen(foregroundColor(line->titleTone));
        p->drawText(QRectF(left, y, titleRoom, text), Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
        // Advances by the width of the text as shown, not by titleRoom, so the detail follows
        // directly after a short title.
        left += bodyMetrics.horizontalAdvance(shownTitle) + kTextGap;
        if (detail) {
            // Measured again, because the detail itself has to be shortened once the title has no
            // room left to give.
            const double room = std::max(0.0, right - kTextGap - left);
            p->setFont(caption);
            p->setPen(foregroundColor(Foreground::secondary));
            p->drawText(QRectF(left, y, room, text), Qt::AlignLeft | Qt::AlignVCenter,
                        captionMetrics.elidedText(*detail, Qt::ElideRight, room));
        }
        y += text;

        if (line->bar) {
            y += kLineGap;
            const double h = style.barHeight;
            UsageBar::paint(*p, QRectF(area.left(), y, area.width(), h), *line->bar, line->hue, theme.isDark());
            y += h;
        }
        if (line->footnote) {
            y += 4;
            p->setFont(caption);
            p->setPen(foregroundColor(Foreground::tertiary));
            // Shortened in the middle, so both the start and the end of the footnote stay
            // readable.
            p->drawText(QRectF(area.left(), y, area.width(), captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        captionMetrics.elidedText(qs(*line->footnote), Qt::ElideMiddle, area.width()));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, list_->style().rowHeight}; }

private:
    LineList* list_;
};

} // namespace

QVariant ListLine::data(int, int role) const {
    if (role == Qt::DisplayRole) return qs(title);
    // The sort key is the rank set by setLines(), not the title, so sorting restores the
    // presenter's order.
    if (role == Roles::sort) return rank;
    // A screen reader gets title and figure together, such as "Memory, 4 GB", and the title alone
    // when there is no figure.
    if (role == Qt::AccessibleTextRole) return qs(title + (figure.empty() ? "" : ", " + figure));
    return {};
}

LineList::LineList(Style style, QWidget* parent) : ListTable(parent), style_(style) {
    model_ = new KeyedRowsModel<ListLine>(this);
    setSourceModel(model_);
    horizontalHeader()->hide();
    setRowHeight(style_.rowHeight);
    // setItemDelegate() doesn't take ownership; the delegate is freed because the list is its
    // parent.
    setItemDelegate(new LineDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(style_.clickable ? Qt::StrongFocus : Qt::NoFocus);
    // Without tracking, Qt reports pointer moves only while a button is held, and the row under
    // the pointer couldn't light up.
    setMouseTracking(style_.clickable);
    if (style_.clickable) viewport()->setCursor(Qt::PointingHandCursor);
    // As tall as its rows: the page scrolls, never the list.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Ascending by rank in the only column; this is what puts the rows in order.
    sortByColumn(0, Qt::AscendingOrder);
    // Hidden until setLines() brings the first rows.
    hide();
}

const ListLine* LineList::lineAt(const QModelIndex& index) const {
    // The view's index belongs to the sorting proxy, whose row numbers can differ from the
    // model's, so it is mapped back before the lookup.
    return model_->row(proxy()->mapToSource(index).row());
}

void LineList::setLines(std::vector<ListLine> lines) {
    // Any rank the caller has set is overwritten: the first line gets 0, the next 1.
    for (size_t i = 0; i < lines.size(); ++i) lines[i].rank = static_cast<int>(i);
    // Must be worked out before setRows(), while the model still holds the old rows and lines
    // hasn't been moved from.
    const bool resized = lines.size() != model_->rows().size();
    model_->setRows(std::move(lines));
    if (resized) {
        // Three rows of 40 fix the height at 120. An update with the same number of rows skips
        // this and causes no new layout from here.
        setFixedHeight(sizeHint().height());
        updateGeometry();
    }
    setVisible(!model_->rows().empty());
}

// The width of 200 is only a hint, as the horizontal policy is Expanding; the height is exact.
QSize LineList::sizeHint() const { return {200, static_cast<int>(model_->rows().size()) * style_.rowHeight}; }

// The same as the size hint, so a layout has no smaller height to squeeze the rows into.
QSize LineList::minimumSizeHint() const { return sizeHint(); }

} // namespace quillmere

#include "moc_LineList.cpp"
