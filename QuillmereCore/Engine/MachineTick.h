#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Collectors/BatteryCollector.h"
#include "Collectors/CPUTicks.h"
#include "Collectors/DiskCollector.h"
#include "Collectors/NetworkCollector.h"
#include "Collectors/ThermalCollector.h"
#include "Collectors/VMCounters.h"
#include "Engine/TickFrame.h"
#include "Models/SystemSnapshot.h"
#include "Platform/BootClock.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// The machine-wide readings of a tick (processor, memory, graphics, disk, network, battery,
// thermal) and the counters and slow results they keep between ticks.
class MachineTick {
public:
    explicit MachineTick(FsRoot root = {});
    MachineTick(const MachineTick&) = delete;
    MachineTick& operator=(const MachineTick&) = delete;

    // Fills the machine-wide fields of the snapshot.
    void read(const TickFrame& frame, SystemSnapshot& snapshot);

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
};

} // namespace quillmere
