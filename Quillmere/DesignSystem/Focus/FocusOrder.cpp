#include "DesignSystem/Focus/FocusOrder.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <QWidget>

namespace quillmere::FocusOrder {

namespace {

// Ordered as a stop: a widget that takes the focus at all, as a scroll area with nothing to scroll
// yet is a stop once it scrolls, in the place it was given.
bool isStop(const QWidget* w) { return w->focusPolicy() != Qt::NoFocus; }

QWidget* deepest(QWidget* widget) {
    while (widget->focusProxy()) widget = widget->focusProxy();
    return widget;
}

// What Tab moves as one: a compound control (a search field) with the child it hands its focus to.
QWidget* unitOf(QWidget* widget) {
    QWidget* unit = widget;
    for (QWidget* parent = unit->parentWidget(); parent && !unit->isWindow(); parent = unit->parentWidget()) {
        if (!parent->focusProxy() || deepest(parent) != deepest(widget)) break;
        unit = parent;
    }
    return unit;
}

} // namespace

void chain(const std::vector<QWidget*>& parts) {
    QWidget* window = nullptr;
    for (QWidget* part : parts)
        if (part) window = part->window();
    if (!window) return;
    // The window's stops as Tab visits them now, counted from the window: a part itself may
    // stand anywhere among its children once they have been moved.
    std::vector<QWidget*> now;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (isStop(w)) now.push_back(w);
    // Each stop goes with the part listed last that holds it (a part inside an earlier one takes
    // its stops from there), or whose focus it takes.
    std::unordered_map<QWidget*, size_t> partAt;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i]) partAt[parts[i]] = partAt[deepest(parts[i])] = i;
    std::vector<std::vector<QWidget*>> byPart(parts.size());
    for (QWidget* stop : now) {
        std::optional<size_t> at;
        for (QWidget* w = stop; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (const auto it = partAt.find(w); it != partAt.end()) at = std::max(at.value_or(0), it->second);
        if (at) byPart[*at].push_back(stop);
    }
    std::unordered_set<QWidget*> members;
    std::vector<QWidget*> units;
    for (const auto& stops : byPart)
        for (QWidget* stop : stops) {
            members.insert(stop);
            QWidget* unit = unitOf(stop);
            if (units.empty() || units.back() != unit) units.push_back(unit);
        }
    if (units.empty()) return;
    // The block goes where the first of its stops stands now, after the stop before that one.
    QWidget* anchor = nullptr;
    for (QWidget* w : now) {
        if (members.count(w)) break;
        anchor = w;
    }
    if (anchor && unitOf(anchor) != units.front()) units.insert(units.begin(), unitOf(anchor));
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

} // namespace quillmere::FocusOrder
