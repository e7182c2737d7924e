#pragma once

#include <vector>

class QWidget;

namespace quillmere::FocusOrder {

// Orders the Tab stops of `parts` (each a stop itself or a widget holding stops) one after
// another as listed, each part's own stops keeping their order among themselves, where the first
// of them in the window's order stood. For widgets made after the ones they stand above (tiles
// built at the first sample, rows added to a card): Tab still runs down the screen.
void chain(const std::vector<QWidget*>& parts);

} // namespace quillmere::FocusOrder
