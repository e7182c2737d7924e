/*
 * Wraps an event filter that forwards every accessibility event except focus changes.
 */
#include "DesignSystem/Access/QuietFocus.h"

namespace quillmere {

QuietFocus::QuietFocus()
    : filter_([](QAccessibleEvent* event, const AccessFilter::Pass& pass) {
          if (event->type() != QAccessible::Focus) pass(event);
      }) {}

} // namespace quillmere
