#pragma once

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace quillmere::test {

// The widgets Tab visits, starting with `first` (given the focus as the keyboard gives it), until
// the walk comes back to it or `limit` presses. The window must be active.
inline std::vector<QWidget*> tabWalk(QWidget* first, int limit = 80) {
    std::vector<QWidget*> walk;
    first->setFocus(Qt::TabFocusReason);
    QWidget* at = QApplication::focusWidget();
    while (at && static_cast<int>(walk.size()) < limit) {
        walk.push_back(at);
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == walk.front()) break;
    }
    return walk;
}

// Where `widget` (or the control inside it that takes the focus) stands in a walk; -1 when absent.
inline long placeIn(const std::vector<QWidget*>& walk, const QWidget* widget) {
    for (size_t i = 0; i < walk.size(); ++i)
        if (walk[i] == widget || (widget && widget->isAncestorOf(walk[i]))) return static_cast<long>(i);
    return -1;
}

} // namespace quillmere::test
