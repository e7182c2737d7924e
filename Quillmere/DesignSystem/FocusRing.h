#pragma once

#include <functional>
#include <optional>

#include <Qt>

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace quillmere {

// Controls draw their focus ring only when the keyboard brought the focus, as a click that
// focuses a button should not leave a ring around it.
constexpr bool isKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// A scroll area that is a Tab stop, so that the keys scroll content with nothing to focus in it,
// shows that stop: the ring runs round its visible part while the keyboard holds it there.
void ringKeyboardFocus(QAbstractScrollArea* area);

// For a control whose own fill would swallow a ring drawn inside it (a filled button): while the
// keyboard holds the focus there, a ring runs round it a pixel outside its edge, on its parent,
// so the surface shows between the fill and the ring. `cornerRadius` gives the control's corners
// when it wants that ring now, or nothing when it draws its own.
void ringOutside(QWidget* control, std::function<std::optional<double>()> cornerRadius);

// Brings whatever in `area`'s content takes the focus into view, `margin` pixels clear of its
// edge, also when the keyboard comes from outside the area (Shift+Tab from the sidebar into a
// page's last control): Qt scrolls only for Tab pressed inside it.
void keepFocusInView(QScrollArea* area, int margin);

} // namespace quillmere
