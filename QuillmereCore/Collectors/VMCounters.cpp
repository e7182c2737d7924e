/*
 * Builds page counts from byte figures: read() gathers the kernel's numbers and the page size, and
 * fromLinux() does the arithmetic without touching the system.
 */
#include "Collectors/VMCounters.h"

#include "Platform/HostInfo.h"
#include "Platform/Linux/Zram.h"

namespace quillmere {

std::optional<VMCounters> VMCounters::fromLinux(const MemInfo& info, const VMStat::SwapCounters& swap,
                                                uint64_t zramBytes, uint64_t pageSize) {
    // Every figure below is divided by the page size.
    if (pageSize == 0) return std::nullopt;
    auto pages = [&](uint64_t bytes) { return bytes / pageSize; };
    const uint64_t shmem = info.bytesOr0("Shmem");
    // With 1 MiB of buffers, 10 cached, 3 reclaimable and 2 shared, 12 MiB remain as external:
    // 3072 pages of 4096 bytes, beside 512 shared ones under internal.
    const uint64_t fileBacked = info.bytesOr0("Buffers") + info.bytesOr0("Cached") + info.bytesOr0("SReclaimable");
    return VMCounters{
        .free = pages(info.bytesOr0("MemFree")),
        .active = pages(info.bytesOr0("Active")),
        .inactive = pages(info.bytesOr0("Inactive")),
        .speculative = 0,
        .wired = pages(info.bytesOr0("SUnreclaim") + info.bytesOr0("KernelStack") + info.bytesOr0("PageTables")),
        .purgeable = 0,
        .compressor = pages(info.bytesOr0("Zswap") + zramBytes),
        .internalPages = pages(info.bytesOr0("AnonPages") + shmem),
        // Shared memory sits in Cached but cannot be dropped; it counts as app memory above.
        .externalPages = pages(fileBacked > shmem ? fileBacked - shmem : 0),
        .swapins = swap.pswpin,
        .swapouts = swap.pswpout,
    };
}

std::optional<VMCounters> VMCounters::read(const FsRoot& root) {
    auto info = MemInfo::read(root);
    if (!info) return std::nullopt;
    // Only the memory figures are essential; without swap counters both swap counts are 0.
    return fromLinux(*info, VMStat::readSwap(root).value_or(VMStat::SwapCounters{}), Zram::memoryUsed(root),
                     HostInfo::pageSize());
}

} // namespace quillmere
