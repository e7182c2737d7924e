#pragma once

#include "Utilities/TextOrder.h"

namespace quillmere::CollatorOrder {

// The order of names as the user's language has it: case ignored, runs of digits by value. Each
// text's sort key is made once and kept, so a long list sorts without collating a name twice.
// The order owns its collator: make one per thread.
TextOrder::Compare make();

} // namespace quillmere::CollatorOrder
