#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Aggregation/BundleInfoCache.h"
#include "Collectors/GPUProcessSampler.h"
#include "Collectors/NettopSampler.h"
#include "Collectors/ProcessCollector.h"
#include "Engine/TickFrame.h"
#include "Models/ApplicationSnapshot.h"
#include "Models/ListeningPort.h"
#include "Models/NetworkConnection.h"
#include "Models/ProcessSnapshot.h"
#include "Models/SystemSnapshot.h"
#include "Platform/SocketScanner.h"

namespace quillmere {

// The process side of a tick: the per-process samplers on their cadences, the process sample,
// the listening ports and connections of the user's processes, the applications, and the
// snapshot's process list, trimmed while nothing is visible. Keeps what later ticks need and
// what the developer side of the same tick reads. Used only from the engine's loop thread.
class ProcessTick {
public:
    struct Options {
        ProcessCollector::Options collector;
        // Empty: the real tools and counters (none under a fixture root).
        NettopSampler::Runner nettop;
        GPUProcessSampler::Reader gpu;
    };

    explicit ProcessTick(Options options = {});
    ProcessTick(const ProcessTick&) = delete;
    ProcessTick& operator=(const ProcessTick&) = delete;

    // Fills processes, applications, ports, connections, the process counts and the two
    // availability flags of the snapshot. Reads the snapshot's GPU reading, made before it: each
    // process's GPU share is given only where the GPU reports shares per application.
    void read(const TickFrame& frame, SystemSnapshot& snapshot);
    // The next tick with project detection on gathers the ports whatever their period.
    void refreshPorts() { portsForced_ = true; }

    // What the last tick found, for the developer side of the same tick.
    const std::vector<ProcessSnapshot>& processes() const { return processes_; } // untrimmed
    const std::vector<ApplicationSnapshot>& applications() const { return applications_; }
    const std::vector<ListeningPort>& ports() const { return ports_; }
    const std::vector<NetworkConnection>& connections() const { return connections_; }
    const std::unordered_map<int32_t, double>& lifetimeCPUSeconds() const { return lifetimeCPUSeconds_; }
    ProcessCollector& collector() { return collector_; }
    ProjectDetector& projectDetector() { return collector_.projectDetector(); }

    // The processes worth publishing while nothing is visible: busy, large, developer
    // processes, or unrestricted ones writing to disk.
    static std::vector<ProcessSnapshot> trimmed(const std::vector<ProcessSnapshot>& processes);
    static bool isNotable(const ProcessSnapshot& process);
    // The first of each port id, in order.
    static std::vector<ListeningPort> withoutRepeats(const std::vector<ListeningPort>& ports);

    static constexpr double kNotableCPU = 0.001;
    static constexpr uint64_t kNotableMemory = 52'428'800;

private:
    void gatherPorts(const TickFrame& frame, const std::vector<ProcessSnapshot>& processes,
                     const std::unordered_set<int32_t>& listeningPIDs);

    FsRoot root_;
    ProcessCollector collector_;
    SocketScanner sockets_;
    NettopSampler nettop_;
    GPUProcessSampler gpuProcs_;
    BundleInfoCache bundles_;
    std::vector<ListeningPort> ports_;
    std::vector<NetworkConnection> connections_;
    bool portsForced_ = false;

    std::vector<ProcessSnapshot> processes_;
    std::vector<ApplicationSnapshot> applications_;
    std::unordered_map<int32_t, double> lifetimeCPUSeconds_;
};

} // namespace quillmere
