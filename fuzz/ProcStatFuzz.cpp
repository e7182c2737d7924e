// /proc/stat's per-processor lines, and the load figures two readings of them give.
#include "Collectors/CPUCollector.h"
#include "Platform/Linux/ProcStat.h"
#include "FuzzSupport.h"

using namespace quillmere;

namespace {

void computeAndCheck(const std::optional<CPUTicks>& previous, const CPUTicks& current) {
    const CoreLayout layout{.performance = 1, .efficiency = 1, .logical = 2};
    const CoreKinds kinds{{0, CoreLoad::Kind::performance}, {1, CoreLoad::Kind::efficiency}};
    const auto s = CPUCollector::compute(previous, current, layout, kinds, CPUCollector::Machine{});
    fuzz::check(s.cores.size() == current.perCore.size(), "one load per processor");
    fuzz::check(s.usage >= 0 && s.usage <= 1 && s.idle >= 0 && s.idle <= 1, "machine load within 0...1");
    for (const auto& core : s.cores) fuzz::check(core.usage >= 0 && core.usage <= 1, "core load within 0...1");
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
