#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::VMStat {

struct SwapCounters {
    uint64_t pswpin = 0;  // pages swapped in since boot
    uint64_t pswpout = 0; // pages swapped out since boot

    bool operator==(const SwapCounters&) const = default;
};

// From /proc/vmstat; a kernel built without swap has neither line, which reads as zeros.
SwapCounters parseSwap(std::string_view text);
std::optional<SwapCounters> readSwap(const FsRoot& root = {});

} // namespace quillmere::VMStat
