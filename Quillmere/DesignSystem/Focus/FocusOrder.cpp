#include "DesignSystem/Focus/FocusOrder.h"

#include <algorithm>

#include <QWidget>

namespace quillmere::FocusOrder {

namespace {

bool isStop(const QWidget* w) { return w->focusPolicy() & Qt::TabFocus; }

// The part's stops in the window's present focus order, counted from the window (the part
// itself may stand anywhere among its children once they have been moved), wherever they stand.
void collect(QWidget* part, std::vector<QWidget*>& stops) {
    QWidget* window = part->window();
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if ((w == part || part->isAncestorOf(w)) && isStop(w)) stops.push_back(w);
}

// The stop just before the first of `stops` in the window's order, counted from the window; none
// when that one leads the window.
QWidget* anchorBefore(const std::vector<QWidget*>& stops) {
    QWidget* window = stops.front()->window();
    QWidget* first = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != window && !first; w = w->nextInFocusChain())
        if (std::find(stops.begin(), stops.end(), w) != stops.end()) first = w;
    if (!first) return nullptr;
    for (QWidget* w = first->previousInFocusChain(); w != window; w = w->previousInFocusChain())
        if (isStop(w)) return w;
    return nullptr;
}

} // namespace

void chain(const std::vector<QWidget*>& parts) {
    std::vector<QWidget*> stops;
    for (QWidget* part : parts)
        if (part) collect(part, stops);
    if (stops.empty()) return;
    if (QWidget* anchor = anchorBefore(stops)) QWidget::setTabOrder(anchor, stops.front());
    for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

} // namespace quillmere::FocusOrder
