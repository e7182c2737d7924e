#include "Engine/MachineTick.h"

#include "Collectors/CPUCollector.h"
#include "Collectors/GPUCollector.h"
#include "Collectors/MemoryCollector.h"
#include "Engine/Cadences.h"
#include "Platform/HostInfo.h"
#include "Utilities/Counters.h"

namespace quillmere {

MachineTick::MachineTick(FsRoot root)
    : root_(std::move(root)), bootClock_(root_), thermal_(root_),
      nvidiaReading_([root = root_](std::stop_token stop) { return GPUCollector::nvidiaGPUs(root, std::move(stop)); }) {}

void MachineTick::read(const TickFrame& frame, SystemSnapshot& snapshot) {
    // Processor. A failed read keeps the last good counters for the next attempt.
    if (auto ticks = ProcStat::readCPUTicks(root_)) {
        snapshot.cpu = CPUCollector::compute(cpuTicks_, *ticks, CPUCollector::coreLayout(root_),
                                             CPUCollector::coreKinds(root_),
                                             CPUCollector::readMachine(frame.now, bootClock_, root_));
        cpuTicks_ = std::move(ticks);
    } else {
        snapshot.cpu.reset();
    }

    // Memory.
    if (auto memory = MemoryCollector::readSystem(vm_, frame.interval, root_)) {
        snapshot.memory = memory->first;
        vm_ = memory->second;
    } else {
        snapshot.memory.reset();
    }

    // Graphics. A run of nvidia-smi still under way is not started again.
    if (GPUCollector::hasNvidiaTool(root_)) nvidiaReading_.request(frame.now);
    else nvidia_.clear();
    if (auto arrived = nvidiaReading_.take()) nvidia_ = std::move(arrived->value);
    snapshot.gpu = GPUCollector::read(root_, nvidia_);

    // Disk counters and volumes.
    // A failed read keeps the last counters: taken as zeros, the next good read would count every
    // byte since boot as moved in one interval.
    double readRate = 0, writeRate = 0;
    if (const auto counters = DiskCollector::counters(root_)) {
        if (disk_ && disk_->time < frame.t) {
            const double seconds = frame.t - disk_->time;
            readRate = Counters::rate(counters->read, disk_->counters.read, seconds);
            writeRate = Counters::rate(counters->written, disk_->counters.written, seconds);
        }
        disk_ = DiskReading{*counters, frame.t};
    }
    if (frame.due(Cadences::volumes, frame.anyUI() ? Cadences::volumesShown : Cadences::volumesHidden)) volumes_ = DiskCollector::volumes(root_);
    snapshot.disk = DiskSnapshot{.readBytesPerSec = readRate,
                                 .writeBytesPerSec = writeRate,
                                 .totalRead = disk_ ? disk_->counters.read : 0,
                                 .totalWritten = disk_ ? disk_->counters.written : 0,
                                 .volumes = volumes_};

    // Network: its interval is measured right after its own read.
    if (frame.due(Cadences::networkMetadata, Cadences::networkMetadataPeriod)) {
        netMeta_ = NetworkCollector::interfaceMetadata(root_);
        primaryInterface_ = NetworkCollector::primaryInterface(root_);
    }
    auto current = NetworkCollector::counters(root_);
    const double t2 = Monotonic::now();
    const double netInterval = netTime_ > 0 ? t2 - netTime_ : 0;
    snapshot.network = NetworkCollector::compute(current, net_, netInterval, netMeta_, primaryInterface_);
    netTime_ = t2;
    net_.clear();
    for (auto& c : current) net_.emplace(c.name, std::move(c));

    // Battery: the health reading keeps its period even when it finds no battery, so a machine
    // without one is not asked on every tick.
    if (frame.due(Cadences::batteryHealth, Cadences::batteryHealthPeriod)) batteryHealth_ = BatteryCollector::readHealth(root_);
    snapshot.battery = BatteryCollector::read(batteryHealth_, root_);

    snapshot.thermal = thermal_.read(thermal_.currentThermalState());

    // A battery that reports no temperature takes the mean of the battery sensors.
    if (snapshot.battery.isPresent && !snapshot.battery.temperatureC) {
        double sum = 0;
        int count = 0;
        for (const auto& sensor : snapshot.thermal.sensors)
            if (sensor.group == SensorReading::Group::battery) {
                sum += sensor.celsius;
                ++count;
            }
        if (count > 0) snapshot.battery.temperatureC = sum / count;
    }

    snapshot.macModel = root_.isLive() ? HostInfo::marketingName() : HostInfo::readMarketingName(root_);
    snapshot.macModelIdentifier = root_.isLive() ? HostInfo::modelIdentifier() : HostInfo::readModelIdentifier(root_);
}

} // namespace quillmere
