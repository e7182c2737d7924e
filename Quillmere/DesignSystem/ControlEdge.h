#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include "DesignSystem/Theme.h"

namespace quillmere {

// The outline of a control for a 1 px pen, half a pixel inside `rect`: the stroke then covers one
// row of whole pixels at full strength instead of two at half.
inline QPainterPath controlOutline(const QRect& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    return path;
}

// The edge of a field to type in: 3:1 at rest, so it is seen before it is used; with the focus,
// two whole pixels of the accent, the second inside the first, to show where typing goes.
inline void strokeFieldEdge(QPainter& painter, const QRect& rect, double radius, bool focused, bool dark) {
    if (!focused) {
        painter.strokePath(controlOutline(rect, radius), QPen(Theme::controlEdge(dark), 1));
        return;
    }
    const QPen accent(Theme::focusEdge(dark), 1);
    painter.strokePath(controlOutline(rect, radius), accent);
    painter.strokePath(controlOutline(rect.adjusted(1, 1, -1, -1), radius - 1), accent);
}

} // namespace quillmere
