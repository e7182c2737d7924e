#pragma once

#include <QMargins>

class QWidget;

namespace quillmere::KeyboardRing {

// A focus ring for a widget that draws none itself (a label or a row made clickable, a tick box):
// drawn over it in the accent focus colour while the keyboard brought it the focus, and gone when
// the focus leaves or a click brought it.
struct Look {
    double radius = 6;     // a radius of half the ring's height or more draws a capsule or circle
    QMargins outset;       // how far the ring stands outside the widget
};

// The ring lives in `host` (the widget's parent when null), an ancestor with room around the
// widget for the outset; it follows the widget as the layouts move it.
void attach(QWidget* widget, Look look = {}, QWidget* host = nullptr);

} // namespace quillmere::KeyboardRing
