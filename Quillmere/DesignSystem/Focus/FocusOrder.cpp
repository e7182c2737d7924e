#include "DesignSystem/Focus/FocusOrder.h"

#include <QWidget>

namespace quillmere::FocusOrder {

namespace {

bool isStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

bool within(const QWidget* part, const QWidget* w) { return w == part || part->isAncestorOf(w); }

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
    std::vector<QWidget*> stops;
    for (QWidget* part : parts)
        if (part)
            for (QWidget* w : now)
                if (within(part, w)) stops.push_back(w);
    if (stops.empty()) return;
    // The block goes where the first of its stops stands now, after the stop before that one.
    QWidget* anchor = nullptr;
    for (QWidget* w : now) {
        bool member = false;
        for (QWidget* s : stops) member = member || s == w;
        if (member) break;
        anchor = w;
    }
    if (anchor) QWidget::setTabOrder(anchor, stops.front());
    for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

} // namespace quillmere::FocusOrder
