#pragma once

#include <QPainterPath>
#include <QRect>

namespace quillmere {

// The outline of a control for a 1 px pen, half a pixel inside `rect`: the stroke then covers one
// row of whole pixels at full strength instead of two at half.
inline QPainterPath controlOutline(const QRect& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    return path;
}

} // namespace quillmere
