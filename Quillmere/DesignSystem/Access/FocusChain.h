#pragma once

#include <vector>

class QWidget;

namespace quillmere {

// Puts `widgets` one after another in the Tab order, in the order given, as the screen shows them.
// Widgets made after their neighbours (a rebuilt breadcrumb, a menu shown only for some lists)
// otherwise come last in the window, after whatever was there before them. A compound control
// (a search field) moves whole, given as itself or as the child it hands its focus to; null
// widgets and widgets that take no focus are passed over.
void chainFocus(const std::vector<QWidget*>& widgets);
// The same for blocks made at different times (cards built once a result is in): the stops
// inside each block, in their order there, follow those of the block before.
void chainFocusWithin(const std::vector<QWidget*>& blocks);
// The Tab stops inside `block`, in the order Tab visits them now.
std::vector<QWidget*> focusStops(QWidget* block);

} // namespace quillmere
