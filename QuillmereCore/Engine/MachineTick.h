#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Collectors/BatteryCollector.h"
#include "Collectors/DiskCollector.h"
#include "Collectors/NetworkCollector.h"
#include "Collectors/ThermalCollector.h"
#include "Collectors/VMCounters.h"
#include "Engine/BackgroundReading.h"
#include "Engine/TickFrame.h"
#include "Models/SystemSnapshot.h"
#include "Platform/BootClock.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/NvidiaSMI.h"
#include "Platform/Linux/ProcStat.h"

namespace quillmere {

// The machine-wide readings of a tick (processor, memory, graphics, disk, network, battery,
// thermal) and the counters and slow results they keep between ticks. NVIDIA's figures come from
// nvidia-smi, which hangs when its driver does: it runs beside the tick, each tick taking the
// figures of the last run that ended.
class MachineTick {
public:
    explicit MachineTick(FsRoot root = {});
    MachineTick(const MachineTick&) = delete;
    MachineTick& operator=(const MachineTick&) = delete;

    // Fills the machine-wide fields of the snapshot.
    void read(const TickFrame& frame, SystemSnapshot& snapshot);
    // Waits until no nvidia-smi run is under way, at most `timeout` seconds; for tools and tests.
    bool waitForNvidia(double timeout) const { return nvidiaReading_.waitIdle(timeout); }

private:
    FsRoot root_;
    BootClock bootClock_;
    std::optional<CPUTicks> cpuTicks_;
    std::optional<VMCounters> vm_;
    struct DiskReading {
        DiskCollector::Counters counters;
        double time = 0;
    };
    std::optional<DiskReading> disk_;
    std::map<std::string, InterfaceCounter> net_;
    double netTime_ = 0;
    std::vector<VolumeInfo> volumes_;
    NetworkCollector::Metadata netMeta_;
    std::optional<std::string> primaryInterface_;
    std::optional<BatteryCollector::Health> batteryHealth_;
    ThermalCollector thermal_;
    BackgroundReading<std::vector<NvidiaGPU>> nvidiaReading_;
    std::vector<NvidiaGPU> nvidia_;
};

} // namespace quillmere
