#pragma once

#include <Qt>

namespace quillmere {

// Controls draw their focus ring only when the keyboard brought the focus, as a click that
// focuses a button should not leave a ring around it.
constexpr bool isKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

} // namespace quillmere
