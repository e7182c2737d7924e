/*
 * Turns two readings of the tick counters into load shares for each core and for the whole
 * machine. compute subtracts the earlier reading from the later one, core by core, and adds up the
 * differences for the totals. Load averages, uptime and brand arrive in a Machine, which
 * readMachine fills beforehand, so the five-argument compute works from its arguments alone.
 */
#include "Collectors/CPUCollector.h"

#include "Platform/Linux/LoadAverage.h"
#include "Platform/Sysctl.h"
#include "Utilities/Counters.h"
#include "Utilities/SafeIndex.h"

namespace quillmere::CPUCollector {

namespace {

// An entry for the core in kinds wins. Otherwise the lowest indexes are taken as the efficiency
// cores: with layout.efficiency 4, cores 0 to 3 are efficiency and 4 onward performance. With
// neither to go by, the kind is unknown.
CoreLoad::Kind kindOf(int64_t index, const CoreLayout& layout, const CoreKinds& kinds) {
    if (auto it = kinds.find(index); it != kinds.end()) return it->second;
    if (layout.efficiency > 0) return index < layout.efficiency ? CoreLoad::Kind::efficiency : CoreLoad::Kind::performance;
    return CoreLoad::Kind::unknown;
}

} // namespace

Machine readMachine(Date now, BootClock& boot, const FsRoot& root) {
    Machine m;
    if (auto load = LoadAverage::read(root)) m.loadAverage = *load;
    if (auto instant = boot.instant()) m.uptime = now - *instant;
    else if (auto up = Sysctl::uptime(root)) m.uptime = *up;
    m.brand = brand(root);
    return m;
}

Machine readMachine(Date now, const FsRoot& root) {
    BootClock boot(root);
    return readMachine(now, boot, root);
}

CoreLayout coreLayout(const FsRoot& root) { return root.isLive() ? HostInfo::coreLayout() : HostInfo::readCoreLayout(root); }

CoreKinds coreKinds(const FsRoot& root) { return root.isLive() ? HostInfo::coreKinds() : HostInfo::readCoreKinds(root); }

std::string brand(const FsRoot& root) { return root.isLive() ? HostInfo::cpuBrand() : HostInfo::readCPUBrand(root); }

CPUSnapshot compute(const std::optional<CPUTicks>& previous, const CPUTicks& current, const CoreLayout& layout,
                    const CoreKinds& kinds, const Machine& machine) {
    CPUSnapshot s;
    double sumUser = 0, sumSystem = 0, sumIdle = 0, sumTotal = 0;
    s.cores.reserve(current.perCore.size());
    for (size_t i = 0; i < current.perCore.size(); ++i) {
        const auto& now = current.perCore[i];
        const auto base = previous ? at(previous->perCore, i).value_or(CPUTicks::Counters{}) : CPUTicks::Counters{};
        // Nice ticks count as user time. Differences of 25 user, 5 nice, 10 system and 60 idle
        // make a total of 100, a usage of 0.4 and a user share of 0.3.
        const double userTicks = static_cast<double>(Counters::delta(now[CPUTicks::user], base[CPUTicks::user])) +
                                 static_cast<double>(Counters::delta(now[CPUTicks::nice], base[CPUTicks::nice]));
        const double systemTicks = static_cast<double>(Counters::delta(now[CPUTicks::system], base[CPUTicks::system]));
        const double idleTicks = static_cast<double>(Counters::delta(now[CPUTicks::idle], base[CPUTicks::idle]));
        const double total = userTicks + systemTicks + idleTicks;

        const auto index = static_cast<int64_t>(i);
        CoreLoad core{.id = index, .kind = kindOf(index, layout, kinds)};
        // No ticks between the readings: skip the division, which would give NaN.
        if (total > 0) {
            core.usage = (userTicks + systemTicks) / total;
            core.user = userTicks / total;
            core.system = systemTicks / total;
        }
        s.cores.push_back(core);
        sumUser += userTicks;
        sumSystem += systemTicks;
        sumIdle += idleTicks;
        sumTotal += total;
    }
    // Dividing the sums weights each core by its ticks: 50 busy of 100 on one core and 0 of 300 on
    // another give 0.125, not the mean of 0.25.
    if (sumTotal > 0) {
        s.usage = (sumSystem + sumUser) / sumTotal;
        s.user = sumUser / sumTotal;
        s.system = sumSystem / sumTotal;
        s.idle = sumIdle / sumTotal;
    } else {
        // Without ticks the machine is reported as fully idle, so user, system and idle still add
        // up to 1.
        s.usage = s.user = s.system = 0;
        s.idle = 1;
    }
    s.loadAverage = machine.loadAverage;
    s.uptime = machine.uptime;
    s.brand = machine.brand;
    s.performanceCoreCount = layout.performance;
    s.efficiencyCoreCount = layout.efficiency;
    s.logicalCoreCount = layout.logical;
    return s;
}

CPUSnapshot compute(const std::optional<CPUTicks>& previous, const CPUTicks& current, const CoreLayout& layout,
                    const CoreKinds& kinds) {
    return compute(previous, current, layout, kinds, readMachine());
}

} // namespace quillmere::CPUCollector
