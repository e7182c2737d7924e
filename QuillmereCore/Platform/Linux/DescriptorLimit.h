#pragma once

#include <cstddef>

namespace quillmere::DescriptorLimit {

// Lifts the soft limit on open descriptors to the hard one; the process reader keeps a few open
// for every process. Nothing changes when the limits cannot be read or set.
void raiseToHard();
// The soft limit now (0 when it cannot be read).
size_t soft();

} // namespace quillmere::DescriptorLimit
