// /proc/meminfo and /proc/vmstat ("key: value kB" and "key value" lines), through to the memory
// figures computed from them.
#include "Collectors/MemoryCollector.h"
#include "Collectors/VMCounters.h"
#include "Platform/Linux/MemInfo.h"
#include "Platform/Linux/MemoryStatus.h"
#include "Platform/Linux/VMStat.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Reads one input both as memory figures and as swap counters, then carries the results through
// the available percentage, the pressure level and the counters into the final computation,
// checking ranges on the way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    const MemInfo info = MemInfo::parse(text);
    const auto swap = VMStat::parseSwap(text);
    const int64_t available = MemoryStatus::availablePercent(info);
    fuzz::check(available >= 0 && available <= 100, "available percentage within 0...100");
    const int64_t level = MemoryStatus::pressureLevel(std::nullopt, available);
    const auto counters = VMCounters::fromLinux(info, swap, 0, 4096);
    fuzz::check(counters.has_value(), "counters with a page size");
    // A fixed earlier reading, so an input with a lower count, such as pswpin 3 after 10, makes
    // the counter run backwards; the rates must still not be negative.
    const auto previous = VMCounters::fromLinux(MemInfo{}, VMStat::SwapCounters{.pswpin = 10, .pswpout = 10}, 0, 4096);
    // The check above aborts on missing counters, so they can be dereferenced here.
    const auto m = MemoryCollector::compute(*counters, previous, 2.0, 4096, info.bytesOr0("MemTotal"),
                                            MemoryCollector::Swap{}, level, available);
    fuzz::check(m.swapInRate >= 0 && m.swapOutRate >= 0, "swap rates are not negative");
    return 0;
}
