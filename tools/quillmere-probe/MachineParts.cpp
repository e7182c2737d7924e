/*
 * Fills the probe's JSON with CPU, memory, disk and network figures measured over one wait.
 * Counters are read, the thread sleeps, and they are read again so that differences can be turned
 * into rates. The call therefore blocks for about `seconds`.
 */
#include "MachineParts.h"

#include <chrono>
#include <map>
#include <thread>

#include "Collectors/CPUCollector.h"
#include "Collectors/DiskCollector.h"
#include "Collectors/MemoryCollector.h"
#include "Collectors/NetworkCollector.h"
#include "Models/SnapshotJSON.h"
#include "Platform/HostInfo.h"
#include "Utilities/Time.h"

namespace quillmere::probe {

namespace {

// A counter that went backwards gives 0, where the unsigned subtraction would wrap to a huge
// number. From 1000 to 3000 in 2 seconds is 1000 per second.
double rate(uint64_t current, uint64_t previous, double seconds) {
    return seconds > 0 && current >= previous ? static_cast<double>(current - previous) / seconds : 0;
}

} // namespace

void fillMachineParts(nlohmann::json& out, double seconds) {
    // First reading: what the engine would keep from the previous tick.
    const double t0 = Monotonic::now();
    const auto cpuBefore = CPUTicks::read();
    const auto memoryBefore = MemoryCollector::readSystem(std::nullopt, 0);
    const auto diskBefore = DiskCollector::counters();
    std::map<std::string, InterfaceCounter> netBefore;
    for (auto& c : NetworkCollector::counters()) netBefore.emplace(c.name, c);
    // Network counters are read after the others, so they get their own start and end times.
    const double netT0 = Monotonic::now();

    // The slower readings run once.
    const auto meta = NetworkCollector::interfaceMetadata();
    const auto primary = NetworkCollector::primaryInterface();
    auto volumes = DiskCollector::volumes();

    // Sleeps only for what the first readings left over: if they took 0.3 of 2 seconds, 1.7
    // remain. A target already past returns at once.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::duration<double>(seconds - (Monotonic::now() - t0)));

    const double t1 = Monotonic::now();
    // Rates use the measured time, since a sleep can overrun.
    const double interval = t1 - t0;

    const auto cpuAfter = CPUTicks::read();
    CPUSnapshot cpu = cpuAfter ? CPUCollector::compute(cpuBefore, *cpuAfter, HostInfo::coreLayout(), HostInfo::coreKinds())
                               : CPUSnapshot::empty();

    // Stays empty if the first memory reading failed; the second is then taken without earlier
    // counters.
    std::optional<VMCounters> vmBefore;
    if (memoryBefore) vmBefore = memoryBefore->second;
    const auto memoryAfter = MemoryCollector::readSystem(vmBefore, interval);
    MemorySnapshot memory = memoryAfter ? memoryAfter->first : MemorySnapshot::empty();

    const auto diskAfter = DiskCollector::counters();
    DiskSnapshot disk{.readBytesPerSec = rate(diskAfter.read, diskBefore.read, interval),
                      .writeBytesPerSec = rate(diskAfter.written, diskBefore.written, interval),
                      .totalRead = diskAfter.read,
                      .totalWritten = diskAfter.written,
                      .volumes = std::move(volumes)};

    const auto netAfter = NetworkCollector::counters();
    const double netT1 = Monotonic::now();
    NetworkSnapshot network = NetworkCollector::compute(netAfter, netBefore, netT1 - netT0, meta, primary);

    out["interval"] = interval;
    out["cpu"] = cpu;
    out["memory"] = memory;
    out["disk"] = disk;
    out["network"] = network;
    out["macModel"] = HostInfo::marketingName();
    out["macModelIdentifier"] = HostInfo::modelIdentifier();
}

} // namespace quillmere::probe
