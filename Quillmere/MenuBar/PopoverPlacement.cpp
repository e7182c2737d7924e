/*
 * Computes where a popup goes from plain rectangles, without touching a window.
 */
#include "MenuBar/PopoverPlacement.h"

#include <algorithm>

namespace quillmere::PopoverPlacement {

QPoint place(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& screen) {
    const bool useAnchor = anchor.isValid() && !anchor.isEmpty() && screen.intersects(anchor);
    const QRect from = useAnchor ? anchor : QRect(cursor, QSize(1, 1));
    int x = from.center().x() - size.width() / 2;
    int y = from.bottom() + 1 + kGap;
    // QRect::bottom() is the last row inside, hence the + 1. On a 1080-high screen, an anchor from
    // 1050 to 1079 and a 500-high popup give 1084, so it flips to 546.
    if (y + size.height() > screen.bottom() + 1) {
        const int above = from.top() - kGap - size.height();
        if (above >= screen.top()) y = above;
    }
    // A popup larger than the screen keeps its top-left corner on it.
    x = std::max(screen.left(), std::min(x, screen.right() + 1 - size.width()));
    y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace quillmere::PopoverPlacement
