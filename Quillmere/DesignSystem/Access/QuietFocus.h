#pragma once

#include "DesignSystem/Access/AccessFilter.h"

namespace quillmere {

// While this lives, Qt's news that something took the focus is held back from a screen reader;
// everything else goes out as ever. For the few places where Qt says so of what did not take it:
// a dialog being built makes a list's first row current and calls that a focus, and clearing the
// focus is announced as a focus of the widget that lost it.
class QuietFocus final {
public:
    QuietFocus();

private:
    AccessFilter filter_;
};

} // namespace quillmere
