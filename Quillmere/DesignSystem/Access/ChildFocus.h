#pragma once

#include <functional>

class QWidget;

// A widget that keeps the keyboard on one of its accessible children (a list's row, a table's
// cell, a segment) is heard as that child taking the focus, once, whenever the widget takes it.
// Qt says the widget took it after the child did (made current as the focus came), or alone (the
// child was current already), and a screen reader would hear the row, then the list, or only the
// list.
namespace quillmere::ChildFocus {

// `current` gives the index of the accessible child the widget holds, -1 for none (the widget is
// heard itself then).
void apply(QWidget* widget, std::function<int()> current);
// Tells a screen reader that `widget` holds the focus: the child it holds, where it is one of those.
void announce(QWidget* widget);

} // namespace quillmere::ChildFocus
