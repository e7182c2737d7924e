#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace quillmere {

// The tick box of a selectable row or group, painted where a delegate or widget draws it: an edge
// at rest, the chosen control's fill with a white tick (or a dash for a group partly ticked).
// Square by default, so it never reads as a radio button; round where a list of files to pick
// for removal asks for a circle.
namespace CheckBox {
enum class State { off, on, mixed };
enum class Shape { square, round };
void paint(QPainter& painter, const QRectF& box, State state, bool dark, Shape shape = Shape::square);
// The box alone, `size` logical pixels square; as an icon for an item view's decoration.
QPixmap pixmap(State state, bool dark, int size, qreal ratio);
QIcon icon(State state, bool dark);
} // namespace CheckBox

} // namespace quillmere
