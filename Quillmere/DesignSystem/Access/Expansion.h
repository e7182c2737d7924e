#pragma once

#include <QAccessible>

namespace quillmere::Expansion {

// `element` (a row's header, a group of a tree) opened or closed what it holds: a screen reader is
// told, as it is told of a tick. `first`: the element had no such state before.
void announce(QAccessibleInterface* element, bool expanded, bool first = false);

} // namespace quillmere::Expansion
