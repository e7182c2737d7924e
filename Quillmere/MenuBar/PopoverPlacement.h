#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quillmere::PopoverPlacement {

inline constexpr int kGap = 4; // between the tray icon and the popover

// Top-left corner of a popup of `size`: centred under `anchor` (the tray icon), or over it when
// the screen has no room below, as with a tray at the bottom; at `cursor` when the tray tells no
// geometry (empty, or off this screen). Always inside `screen` as far as the popup fits.
QPoint place(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& screen);

} // namespace quillmere::PopoverPlacement
