#pragma once

#include <cstdint>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::Zram {

// Memory the zram devices use for their compressed pages: the sum of mm_stat's third field
// (mem_used_total, bytes) over /sys/block/zram*. 0 without zram.
uint64_t memoryUsed(const FsRoot& root = {});

} // namespace quillmere::Zram
