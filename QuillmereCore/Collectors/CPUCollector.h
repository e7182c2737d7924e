#pragma once

#include <array>
#include <optional>
#include <string>

#include "Models/CPUSnapshot.h"
#include "Platform/BootClock.h"
#include "Platform/HostInfo.h"
#include "Platform/Linux/ProcStat.h"
#include "Utilities/Time.h"

// Turns two readings of the per-processor tick counters into the processor part of a sample.
// Stateless: the sampling engine keeps the previous counters and passes them back in.
namespace quillmere::CPUCollector {

// The machine-wide figures that do not come from the tick counters.
struct Machine {
    std::array<double, 3> loadAverage{0, 0, 0};
    double uptime = 0;
    std::string brand;
};

// Load averages (zeros when unreadable), uptime (now − the boot instant, else /proc/uptime,
// else 0) and the processor brand of the machine under root. The tick keeps its boot clock, which
// reads btime only after a wall-clock step; without one, a boot clock of its own is made.
Machine readMachine(Date now, BootClock& boot, const FsRoot& root = {});
Machine readMachine(Date now = Clock::now(), const FsRoot& root = {});

// The processor layout, core kinds and brand of the machine under root: the cached host facts on
// the live root, read afresh under a fixture root.
CoreLayout coreLayout(const FsRoot& root = {});
CoreKinds coreKinds(const FsRoot& root = {});
std::string brand(const FsRoot& root = {});

// Without previous counters the figures are averages since boot. A processor missing from
// previous counts from zero; a counter that went down (a processor taken offline and back)
// counts nothing for that interval.
CPUSnapshot compute(const std::optional<CPUTicks>& previous, const CPUTicks& current, const CoreLayout& layout,
                    const CoreKinds& kinds, const Machine& machine);

// The same, with this machine's load averages, uptime and brand.
CPUSnapshot compute(const std::optional<CPUTicks>& previous, const CPUTicks& current, const CoreLayout& layout,
                    const CoreKinds& kinds);

} // namespace quillmere::CPUCollector
