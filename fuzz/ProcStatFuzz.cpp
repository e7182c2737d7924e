// /proc/stat's per-processor lines, and the load figures two readings of them give.
#include "Collectors/CPUCollector.h"
#include "Platform/Linux/ProcStat.h"
#include "FuzzSupport.h"

using namespace quillmere;

namespace {

// Shares of a total; counters near 2^64 may round them a hair past the bounds in double.
bool isShare(double value) { return value >= -1e-9 && value <= 1 + 1e-9; }

void computeAndCheck(const std::optional<CPUTicks>& previous, const CPUTicks& current) {
    const CoreLayout layout{.performance = 1, .efficiency = 1, .logical = 2};
    const CoreKinds kinds{{0, CoreLoad::Kind::performance}, {1, CoreLoad::Kind::efficiency}};
    const auto s = CPUCollector::compute(previous, current, layout, kinds, CPUCollector::Machine{});
    fuzz::check(s.cores.size() == current.perCore.size(), "one load per processor");
    fuzz::check(isShare(s.usage) && isShare(s.idle), "machine load within 0...1");
    for (const auto& core : s.cores) fuzz::check(isShare(core.usage), "core load within 0...1");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto ticks = ProcStat::parseCPUTicks(fuzz::text(data, size));
    if (!ticks) return 0;
    fuzz::check(!ticks->perCore.empty(), "a reading has a processor");
    static const CPUTicks baseline = *ProcStat::parseCPUTicks("cpu0 100 0 50 1000\ncpu1 90 5 40 1100 3 2 1 0\n");
    computeAndCheck(std::nullopt, *ticks);
    computeAndCheck(baseline, *ticks);
    computeAndCheck(*ticks, baseline);
    computeAndCheck(*ticks, *ticks);
    return 0;
}
