/*
 * Turns page counters into a breakdown in bytes, with swap activity and a pressure grade.
 * readSystem gathers the inputs under one root and gives up when meminfo cannot be read or yields
 * no counters; compute then works on plain values and reads nothing itself. The caller keeps the
 * returned counters for its next call, since swap rates need two readings.
 */
#include "Collectors/MemoryCollector.h"

#include "Platform/HostInfo.h"
#include "Platform/Linux/MemoryStatus.h"
#include "Platform/Linux/PressureStall.h"
#include "Platform/Linux/Zram.h"
#include "Utilities/Counters.h"

namespace quillmere::MemoryCollector {

namespace {

MemoryPressure pressureOf(int64_t level) {
    if (level >= 4) return MemoryPressure::critical;
    if (level >= 2) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

} // namespace

MemorySnapshot compute(const VMCounters& counters, const std::optional<VMCounters>& previous, double interval,
                       uint64_t pageSize, uint64_t total, Swap swap, int64_t pressureLevel, int64_t availablePercent) {
    const uint64_t P = pageSize;
    MemorySnapshot m;
    m.total = total;
    // Purgeable pages are counted under cached, so they come out of app here. With 1000 internal
    // and 200 purgeable pages of 4096 bytes, app is 800 pages, 3276800 bytes; more purgeable than
    // internal gives 0 instead of wrapping round.
    m.app = (counters.purgeable > counters.internalPages ? 0 : counters.internalPages - counters.purgeable) * P;
    m.wired = counters.wired * P;
    m.compressed = counters.compressor * P;
    m.cached = (counters.externalPages + counters.purgeable) * P;
    m.used = m.app + m.wired + m.compressed;
    // Compared before subtracting, because the parts can add up past the total and the unsigned
    // difference would wrap.
    m.free = m.used + m.cached < total ? total - m.used - m.cached : 0;

    m.swapTotal = swap.total;
    m.swapUsed = swap.used;
    m.swapIns = counters.swapins;
    m.swapOuts = counters.swapouts;
    if (previous && interval > 0) {
        m.swapInRate = Counters::rate(counters.swapins, previous->swapins, interval);
        m.swapOutRate = Counters::rate(counters.swapouts, previous->swapouts, interval);
    }
    m.pressure = pressureOf(pressureLevel);
    m.availablePercent = availablePercent;
    return m;
}

std::optional<std::pair<MemorySnapshot, VMCounters>> readSystem(const std::optional<VMCounters>& previous,
                                                                double interval, const FsRoot& root) {
    auto info = MemInfo::read(root);
    if (!info) return std::nullopt;
    const uint64_t pageSize = HostInfo::pageSize();
    // Missing swap counters become zeros, so they alone do not cost the whole reading.
    auto counters = VMCounters::fromLinux(*info, VMStat::readSwap(root).value_or(VMStat::SwapCounters{}),
                                          Zram::memoryUsed(root), pageSize);
    if (!counters) return std::nullopt;

    Swap swap;
    // Swap stays 0 of 0 unless both figures are present.
    if (auto swapTotal = info->bytes("SwapTotal"), swapFree = info->bytes("SwapFree"); swapTotal && swapFree)
        swap = Swap{.total = *swapTotal, .used = *swapTotal > *swapFree ? *swapTotal - *swapFree : 0};
    const int64_t available = MemoryStatus::availablePercent(*info);
    const int64_t level = MemoryStatus::pressureLevel(PressureStall::readMemory(root), available);
    // MemTotal from this same read, so the breakdown and the total never disagree (a balloon
    // driver can change it while the program runs).
    const uint64_t total = info->bytesOr0("MemTotal");
    return std::pair{compute(*counters, previous, interval, pageSize, total, swap, level, available), *counters};
}

} // namespace quillmere::MemoryCollector
