#include "DesignSystem/Access/FocusChain.h"

#include <QWidget>

namespace quillmere {

namespace {

QWidget* deepest(QWidget* widget) {
    while (widget->focusProxy()) widget = widget->focusProxy();
    return widget;
}

// What Tab moves as one: a compound control (a search field) and the child it hands its focus to.
QWidget* unitOf(QWidget* widget) {
    QWidget* unit = widget;
    for (QWidget* parent = unit->parentWidget(); parent && !unit->isWindow(); parent = unit->parentWidget()) {
        if (!parent->focusProxy() || deepest(parent) != deepest(widget)) break;
        unit = parent;
    }
    return unit;
}

} // namespace

void chainFocus(const std::vector<QWidget*>& widgets) {
    std::vector<QWidget*> units;
    for (QWidget* widget : widgets) {
        if (!widget) continue;
        QWidget* unit = unitOf(widget);
        if (deepest(unit)->focusPolicy() == Qt::NoFocus) continue;
        if (!units.empty() && units.back() == unit) continue;
        units.push_back(unit);
    }
    // Qt reorders only widgets that take the focus themselves, and a compound control that takes
    // none would stay behind its proxy as a stop of its own: it lends its proxy's policy meanwhile.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> lent;
    for (QWidget* unit : units) {
        if (unit->focusPolicy() != Qt::NoFocus) continue;
        for (QWidget* w = unit; w; w = w->focusProxy()) lent.emplace_back(w, w->focusPolicy());
        unit->setFocusPolicy(deepest(unit)->focusPolicy()); // passes on down the proxies
    }
    for (size_t i = 1; i < units.size(); ++i) QWidget::setTabOrder(units[i - 1], units[i]);
    for (const auto& [widget, policy] : lent) widget->setFocusPolicy(policy);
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
