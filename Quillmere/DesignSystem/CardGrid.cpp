/*
 * Arranges a page's items in rows and derives the grid's height from its width. items_ and spans_
 * run in parallel and must change together. Measuring and placing share one pass, arrange:
 * heightForWidth runs it without moving anything and caches the result, and setGeometry runs it
 * again to place the items. CardGridMath decides which items share a row, and invalidate drops the
 * cached height after a change.
 */
#include "DesignSystem/CardGrid.h"

#include <cmath>

#include <QWidget>

namespace quillmere {

CardGridLayout::CardGridLayout(double minimum, double spacing, QWidget* parent)
    : QLayout(parent), minimum_(minimum), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so it takes them out one by one and deletes them. Deleting a
// QWidgetItem leaves its widget alive, which belongs to its parent widget.
CardGridLayout::~CardGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void CardGridLayout::addWidget(QWidget* widget, CardSpan span) {
    // Gives the widget the parent that the layout manages, which QLayout leaves to each custom
    // layout to do when adding.
    addChildWidget(widget);
    items_.push_back(new QWidgetItem(widget));
    spans_.push_back(span);
    invalidate();
}

void CardGridLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    spans_.push_back(CardSpan::full);
    invalidate();
}

QLayoutItem* CardGridLayout::itemAt(int index) const {
    // An index out of range must give null, not fail, because Qt walks a layout's items until it
    // gets null.
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* CardGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    spans_.erase(spans_.begin() + index);
    invalidate();
    return item;
}

int CardGridLayout::count() const { return static_cast<int>(items_.size()); }

CardSpan CardGridLayout::span(int index) const { return spans_.at(static_cast<size_t>(index)); }

int CardGridLayout::columnCount(int width) const {
    return CardGridMath::columnCount(width, minimum_, spacing_, items_.size());
}

void CardGridLayout::invalidate() {
    cachedWidth_ = -1;
    QLayout::invalidate();
}

int CardGridLayout::heightForWidth(int width) const {
    if (width != cachedWidth_) {
        // A height of 0 is enough here, since arrange reads just the position and width of the
        // rectangle.
        cachedHeight_ = arrange(QRect(0, 0, width, 0), false);
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

// Asks for a single column at its minimum width: with the default 400 and no margins, the hint is
// 400 wide and as tall as the cards stacked at that width.
QSize CardGridLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const int width = static_cast<int>(std::ceil(minimum_)) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

// The grid may be narrower than its minimum column; the cards then share what there is.
QSize CardGridLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), 0};
}

void CardGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CardGridLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    std::vector<QLayoutItem*> visible;
    std::vector<CardSpan> spans;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->isEmpty()) continue; // hidden cards take no cell
        visible.push_back(items_[i]);
        spans.push_back(spans_[i]);
    }
    const int cols = CardGridMath::columnCount(area.width(), minimum_, spacing_, visible.size());
    double y = area.top();
    bool first = true;
    for (const auto& row : CardGridMath::rows(spans, cols)) {
        if (!first) y += spacing_;
        first = false;
        // Margins wider than the grid make the area's width negative; the cell then counts as 0.
        const double cell = std::max(0.0, CardGridMath::cellWidth(area.width(), spacing_, row.indices.size()));
        // Heights are measured at the width rounded down. Placing may make a card a pixel wider,
        // so wrapped text still fits the height measured for it.
        const int cellWidth = static_cast<int>(std::floor(cell));
        int height = 0;
        for (size_t index : row.indices) {
            QLayoutItem* item = visible[index];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height();
            height = std::max({height, h, item->minimumSize().height()});
        }
        if (place) {
            // Three cards in an area 1000 wide with spacing 16 get cells of 322.67. Their edges
            // round to 0–323, 339–661 and 677–1000, so the widths are 323, 322 and 323.
            double x = area.left();
            for (size_t index : row.indices) {
                // Round the edges, not the widths, so the last card ends at the grid's edge.
                const int left = static_cast<int>(std::lround(x));
                const int right = static_cast<int>(std::lround(x + cell));
                visible[index]->setGeometry(QRect(left, static_cast<int>(std::lround(y)), right - left, height));
                x += cell + spacing_;
            }
        }
        y += height;
    }
    // y started below the top margin, so both vertical margins are added back. Rounding up keeps a
    // fractional spacing from cutting off the last row.
    const QMargins m = contentsMargins();
    return static_cast<int>(std::ceil(y - area.top())) + m.top() + m.bottom();
}

} // namespace quillmere

#include "moc_CardGrid.cpp"
