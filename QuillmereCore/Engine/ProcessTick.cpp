#include "Engine/ProcessTick.h"

#include <unordered_set>

#include "Aggregation/ApplicationAggregator.h"
#include "Engine/Cadences.h"
#include "Models/PageKeys.h"

namespace quillmere {

namespace {

// A fixture tree has no tools to run.
std::optional<std::string> noTool() { return std::nullopt; }

NettopSampler makeNettop(NettopSampler::Runner runner, bool live) {
    if (runner) return NettopSampler(std::move(runner));
    if (!live) return NettopSampler(noTool);
    return NettopSampler();
}

GPUProcessSampler makeGPUProcs(GPUProcessSampler::Reader reader, const FsRoot& root) {
    if (reader) return GPUProcessSampler(std::move(reader));
    return GPUProcessSampler(root);
}

} // namespace

ProcessTick::ProcessTick(Options options)
    : root_(options.collector.root),
      collector_(options.collector),
      sockets_(collector_.myUID(), root_),
      nettop_(makeNettop(std::move(options.nettop), root_.isLive())),
      gpuProcs_(makeGPUProcs(std::move(options.gpu), root_)) {}

bool ProcessTick::isNotable(const ProcessSnapshot& p) {
    return p.cpu > kNotableCPU || p.memory > kNotableMemory || p.isDevProcess ||
           (!p.isRestricted && p.diskWriteRate > 0);
}

std::vector<ProcessSnapshot> ProcessTick::trimmed(const std::vector<ProcessSnapshot>& processes) {
    std::vector<ProcessSnapshot> kept;
    for (const auto& p : processes)
        if (isNotable(p)) kept.push_back(p);
    return kept;
}

std::vector<ListeningPort> ProcessTick::withoutRepeats(const std::vector<ListeningPort>& ports) {
    std::vector<ListeningPort> kept;
    std::unordered_set<std::string> ids;
    kept.reserve(ports.size());
    for (const auto& port : ports)
        if (ids.insert(port.id()).second) kept.push_back(port);
    return kept;
}

void ProcessTick::read(const TickFrame& frame, SystemSnapshot& snapshot) {
    const auto& settings = frame.settings;
    const bool anyUI = frame.anyUI();
    const double t = frame.t;

    if (settings.perProcessNetwork && frame.due(Cadences::processNetwork, anyUI ? Cadences::processNetworkShown : Cadences::processNetworkHidden)) nettop_.sample(t);

    const double gpuPeriod = !anyUI                         ? Cadences::processGPUHidden
                             : frame.registered(PageKey::gpu) ? Cadences::processGPUOnPage
                                                              : Cadences::processGPUShown;
    if (frame.due(Cadences::processGPU, gpuPeriod)) gpuProcs_.sample(t);

    bool portsDue = false;
    if (settings.projectDetection) {
        const bool wantPorts = frame.registered(PageKey::projects) || frame.registered(PageKey::ports) ||
                               frame.registered(PageKey::ai) || frame.registered(PageKey::network);
        const double period = frame.demand.windowVisible && wantPorts ? Cadences::portsOnPage
                              : anyUI                                 ? Cadences::portsShown
                                                                      : Cadences::portsHidden;
        portsDue = frame.due(Cadences::ports, portsForced_ ? 0 : period);
        portsForced_ = false;
    }

    std::unordered_set<int32_t> listeningPIDs;
    for (const auto& port : ports_) listeningPIDs.insert(port.pid);
    const bool networkAvailable = settings.perProcessNetwork && nettop_.isAvailable();
    // Without a card whose driver publishes per-client time a share is unknown, not 0 %.
    const bool gpuAvailable = snapshot.gpu.perAppAvailable;
    auto output = collector_.sample(t, networkAvailable ? &nettop_.lastRates() : nullptr,
                                    gpuAvailable ? &gpuProcs_.last() : nullptr, portsDue, listeningPIDs,
                                    settings.includeSystemProcesses);

    if (portsDue) gatherPorts(frame, output.processes, listeningPIDs);

    // Ports of ended processes go on every tick; connections wait for the next gathering.
    std::unordered_set<int32_t> alive;
    alive.reserve(output.processes.size());
    for (const auto& p : output.processes) alive.insert(p.pid);
    std::erase_if(ports_, [&](const ListeningPort& port) { return !alive.contains(port.pid); });

    // Applications see every process, whatever the published list keeps.
    applications_ = Aggregator::applications(output.processes, bundles_, frame.runningApps, networkAvailable, gpuAvailable);

    snapshot.processes = anyUI ? output.processes : trimmed(output.processes);
    snapshot.applications = applications_;
    snapshot.ports = ports_;
    snapshot.connections = connections_;
    // There is always at least this process: reading none means /proc could not be read (too
    // many open files), not an empty machine.
    snapshot.processCount = output.processes.empty() ? std::nullopt
                                                     : std::optional(static_cast<int64_t>(output.processes.size()));
    snapshot.restrictedProcessCount = output.restrictedCount;
    snapshot.otherUsersProcessCount = output.otherUsersCount;
    snapshot.otherUsersRestrictedCount = output.otherUsersRestricted;
    // Other users' processes are read from /proc like the user's own, on every tick, unless the
    // user left them out.
    snapshot.systemProcessMetricsIncluded = settings.includeSystemProcesses;
    snapshot.perProcessNetworkAvailable = networkAvailable;

    processes_ = std::move(output.processes);
    lifetimeCPUSeconds_ = std::move(output.lifetimeCPUSeconds);
}

void ProcessTick::gatherPorts(const TickFrame& frame, const std::vector<ProcessSnapshot>& processes,
                              const std::unordered_set<int32_t>& listeningPIDs) {
    const bool includeConnections = frame.registered(PageKey::network) || frame.registered(PageKey::ports);
    std::vector<SocketScanner::Process> own;
    for (const auto& p : processes)
        if (p.uid == collector_.myUID() && !p.isRestricted) own.push_back({p.pid, p.startTicks, p.ppid});
    auto result = sockets_.scan(own, includeConnections);
    ports_ = withoutRepeats(result.listening);
    connections_ = std::move(result.connections);

    // A process that began listening since the last gathering was sampled this tick as a
    // non-listener; its folder and project are read afresh on the next sample.
    for (const auto& port : ports_)
        if (!listeningPIDs.contains(port.pid)) collector_.refreshCWD(port.pid);
}

} // namespace quillmere
