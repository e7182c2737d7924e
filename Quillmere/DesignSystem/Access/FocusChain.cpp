#include "DesignSystem/Access/FocusChain.h"

#include <QWidget>

namespace quillmere {

void chainFocus(const std::vector<QWidget*>& widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // A compound control (a search field) takes the focus through its proxy.
        while (widget && widget->focusPolicy() == Qt::NoFocus && widget->focusProxy()) widget = widget->focusProxy();
        if (!widget || widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

std::vector<QWidget*> focusStops(QWidget* block) {
    std::vector<QWidget*> stops;
    if (!block) return stops;
    // The chain runs round the whole window; its stretch inside the block is what Tab walks there.
    for (QWidget* w = block->nextInFocusChain(); w && w != block; w = w->nextInFocusChain())
        if (block->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) stops.push_back(w);
    if (block->focusPolicy() & Qt::TabFocus) stops.insert(stops.begin(), block);
    return stops;
}

void chainFocusWithin(const std::vector<QWidget*>& blocks) {
    std::vector<QWidget*> order;
    for (QWidget* block : blocks) {
        const auto stops = focusStops(block);
        order.insert(order.end(), stops.begin(), stops.end());
    }
    chainFocus(order);
}

} // namespace quillmere
