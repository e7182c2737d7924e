#pragma once

class QAbstractItemView;

namespace quillmere::RowFocus {

// Makes `view` one Tab stop, as a list is on every desktop: Tab and Shift+Tab leave it whole
// (never walking its cells), the arrow keys move its current row (Home and End to the first and
// the last), and while the keyboard holds it that row wears the focus ring, brought into view
// also where the page scrolls rather than the view. A row is current as soon as the keyboard
// arrives, so the first arrow already moves, and a screen reader hears the focus come to that row
// (its current cell), once. While the view has no rows it is no stop. Call once the view has its
// model.
void apply(QAbstractItemView* view);

} // namespace quillmere::RowFocus
