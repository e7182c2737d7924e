#pragma once

#include "DesignSystem/Surface.h"

namespace quillmere::FocusFrame {

// Rings `target` along `shape` while `holder` has the focus, for a control whose content covers
// what it paints itself (a card's panel, a row its content fills). The ring is a layer over the
// content, a pixel inside `target`'s edge, or `outset` pixels outside it where the content
// reaches the edge. `holder` is `target` or holds it.
void attach(QWidget* holder, QWidget* target, GlassShape shape, int outset = 0);

} // namespace quillmere::FocusFrame
