#pragma once

#include <vector>

class QWidget;

namespace quillmere::FocusOrder {

// Puts the Tab stops of `parts` one after another as listed, where the first of them stood in the
// window's order: for widgets made after the ones they stand above (tiles built at the first
// sample, rows added to a card, a rebuilt breadcrumb), which would otherwise come last. A part is
// a stop, a widget holding stops (whose stops keep their order among themselves) or a compound
// control handing its focus to a child (a search field), which moves whole. A part inside an
// earlier one takes its stops from there to its own place; null parts and parts with no stop are
// passed over.
void chain(const std::vector<QWidget*>& parts);

} // namespace quillmere::FocusOrder
