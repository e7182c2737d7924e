#pragma once

#include <functional>
#include <optional>

#include <QMargins>
#include <Qt>

#include "DesignSystem/Surface.h"

class QScrollArea;
class QString;
class QWidget;

namespace quillmere {

// Controls draw their focus ring only when the keyboard brought the focus, as a click that
// focuses a button should not leave a ring around it.
constexpr bool isKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Whether a control that takes the focus for `reason` shows its ring, given whether it showed it
// when the focus last came: a menu, a popup or another window handing the focus back (Escape in a
// sort menu, Cancel in a confirmation) leaves the ring as it was, else the keyboard decides.
constexpr bool showsRing(Qt::FocusReason reason, bool before) {
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return before;
    return isKeyboardReason(reason);
}

// A focus ring for a widget that cannot show its own: its content covers what it paints (a card's
// panel, a scroll area's viewport), its fill would swallow a ring (a filled button), or it draws
// none (a label or a row made clickable). The ring is a layer of its own over the content, 2 px
// in the focus colour, shown while `holder` has the focus.
struct FocusRing {
    // The target's outline. The ring's outer edge runs along it, outside by the outset, its
    // corners grown by the smallest of the outset's sides; a capsule stays a capsule.
    GlassShape shape = GlassShape::rounded(7);
    // Asked each time the ring shows, in place of `shape`: nothing shows no ring then (a button
    // that draws its own unless filled).
    std::function<std::optional<GlassShape>()> shapeWhenShown;
    // How far the ring stands outside the target, where the content reaches its edge.
    QMargins outset;
    // Whose focus shows the ring: the target or a widget holding it; the target when null.
    QWidget* holder = nullptr;
    // The ancestor the ring is drawn in, with room for the outset. When null, the target itself
    // without an outset, else the nearest ancestor with room all round, so no side is cut where
    // the target reaches its parent's edge.
    QWidget* host = nullptr;
    // Also shown when a click brought the focus, for a control whose ring is all that shows it.
    bool anyReason = false;
};

// The ring follows the target as it and the widgets between it and the host move, and goes with
// the target.
void ringFocus(QWidget* target, FocusRing ring = {});

// A scroll area the keys scroll (a page, a tab, the popover's body): a Tab stop heard by `name`,
// ringed as the keyboard brings the focus, that brings what takes the focus inside it into view
// (keepFocusInView), and a stop only while it has something to scroll, so an area that shows whole
// is no stop that does nothing.
void scrollStop(QScrollArea* area, const QString& name, int margin);

// Brings whatever in `area`'s content takes the focus into view, `margin` pixels clear of its
// edge, also when the keyboard comes from outside the area (Shift+Tab from the sidebar into a
// page's last control): Qt scrolls only for Tab pressed inside it.
void keepFocusInView(QScrollArea* area, int margin);

} // namespace quillmere
