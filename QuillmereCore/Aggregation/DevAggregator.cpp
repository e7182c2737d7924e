/*
 * Derives three developer views from one list of processes and listening ports: servers with their
 * idle state, projects with summed figures, and AI workloads. devServers comes first, since
 * projects takes its result and attaches each server to the project holding its pid; aiWorkloads
 * stands apart and classifies processes for itself. All three index TCP ports by pid up front, so
 * each process needs one look-up instead of a scan of the list. Nothing is kept between calls.
 */
#include "Aggregation/DevAggregator.h"

#include <algorithm>
#include <unordered_map>

#include "Aggregation/DevClassifier.h"
#include "Utilities/Formatters.h"

namespace quillmere::Aggregator {

namespace {

using PortsByPID = std::unordered_map<int32_t, std::vector<uint16_t>>;

// TCP listeners by pid, in list order; `servedOnly` keeps loopback and wildcard addresses.
PortsByPID tcpPorts(const std::vector<ListeningPort>& ports, bool servedOnly) {
    // A process listening on one port at several addresses gets that port several times here;
    // callers remove the repeats.
    PortsByPID out;
    for (const auto& p : ports) {
        if (p.proto != "TCP") continue;
        if (servedOnly && !p.isLoopback() && !p.isWildcard()) continue;
        out[p.pid].push_back(p.port);
    }
    return out;
}

// unique drops only neighbouring repeats, so the sort must come first: 3000, 80, 3000 becomes 80,
// 3000, 3000 and then 80, 3000.
void distinctAscending(std::vector<uint16_t>& ports) {
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
}

std::vector<uint16_t> portsOf(const PortsByPID& map, int32_t pid) {
    auto it = map.find(pid);
    if (it == map.end()) return {};
    // Works on a copy, leaving the shared map in list order.
    auto ports = it->second;
    distinctAscending(ports);
    return ports;
}

// The command line as arguments: split at every single space, so runs of spaces give empty ones.
std::optional<std::vector<std::string>> splitArguments(const std::optional<std::string>& commandLine) {
    if (!commandLine) return std::nullopt;
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t space = commandLine->find(' ', start);
        // "a  b" with two spaces gives "a", an empty argument and "b"; an empty command line gives
        // one empty argument.
        out.push_back(commandLine->substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return out;
}

} // namespace

std::vector<DevServer> devServers(const std::vector<ProcessSnapshot>& processes, const std::vector<ListeningPort>& ports,
                                  double idleThreshold, const ActivityOf& activity,
                                  const std::unordered_map<int32_t, double>& lifetimeCPU, Date now) {
    const PortsByPID served = tcpPorts(ports, true);
    std::vector<DevServer> out;
    for (const auto& p : processes) {
        // Without a start time there is no uptime to judge idleness by, so such a process is left
        // out.
        if (!p.isDevProcess || !p.startTime) continue;
        auto servedPorts = portsOf(served, p.pid);
        if (servedPorts.empty()) continue;

        const double uptime = now - *p.startTime;
        const ProcessActivity a = activity ? activity(p.pid) : ProcessActivity{};
        // When no activity has been seen, the time it has been watched stands in, as the longest
        // quiet that can be vouched for.
        const double quiet = a.sinceActive.value_or(a.observed);
        auto cpu = lifetimeCPU.find(p.pid);
        // A pid without a CPU figure counts as 0. The floor of one second keeps a new process from
        // being divided by almost nothing: 0.2 CPU seconds over 0.5 seconds gives 0.2, not 0.4.
        const double averageCPU = (cpu == lifetimeCPU.end() ? 0 : cpu->second) / std::max(uptime, 1.0);
        const double T = idleThreshold;
        const bool barelyUsed = averageCPU < kBarelyUsedCPU;
        // Uptime must reach the threshold in either case. With a threshold of 7200, a server up
        // 8000 and quiet for 7300 is idle; one quiet for less is idle only if its average CPU is
        // low and its quiet reaches kBarelyUsedQuiet.
        const bool idle = uptime >= T && (quiet >= T || (barelyUsed && quiet >= kBarelyUsedQuiet));

        std::string text;
        // An idle server with no activity seen and a low average is described by its uptime, since
        // its quiet time covers only the watching. Otherwise 90 seconds watched without activity
        // reads "observing", while activity 45 seconds ago reads "working".
        if (idle) text = !a.sinceActive && barelyUsed ? "up " + Formatters::duration(uptime) + ", barely used"
                                                      : "idle " + Formatters::duration(quiet);
        else if (!a.sinceActive) text = a.observed < 120 ? "observing" : "quiet " + Formatters::duration(a.observed);
        else text = *a.sinceActive < 60 ? "working" : "quiet " + Formatters::duration(*a.sinceActive);

        out.push_back(DevServer{.pid = p.pid,
                                .name = p.name,
                                .kind = p.devKind.value_or(p.name),
                                .ports = std::move(servedPorts),
                                .memory = p.memory,
                                .cpu = p.cpu,
                                .uptime = uptime,
                                .idleFor = idle ? std::optional<double>(quiet) : std::nullopt,
                                .isIdle = idle,
                                .activity = std::move(text),
                                .projectKey = p.projectKey});
    }
    // Idle servers come first, and within each half the longest running lead.
    std::stable_sort(out.begin(), out.end(), [](const DevServer& a, const DevServer& b) {
        if (a.isIdle != b.isIdle) return a.isIdle;
        return a.uptime > b.uptime;
    });
    return out;
}

std::vector<ProjectSnapshot> projects(const std::vector<ProcessSnapshot>& processes,
                                      const std::vector<ListeningPort>& ports, const std::vector<DevServer>& servers,
                                      const ProjectNameOf& name) {
    // Groups in the order their first process appears.
    std::vector<std::pair<std::string, std::vector<const ProcessSnapshot*>>> groups;
    // Maps a project key to its position in groups, which stays right as the vector grows.
    std::unordered_map<std::string, size_t> index;
    for (const auto& p : processes) {
        if (!p.projectKey) continue;
        auto [it, added] = index.try_emplace(*p.projectKey, groups.size());
        if (added) groups.push_back({*p.projectKey, {}});
        groups[it->second].second.push_back(&p);
    }

    // Takes listeners on every address, so a project can show a port that does not make its
    // process a server.
    const PortsByPID listeners = tcpPorts(ports, false);
    std::vector<ProjectSnapshot> out;
    out.reserve(groups.size());
    for (auto& [key, members] : groups) {
        ProjectSnapshot project{.key = key, .name = name ? name(key) : key, .rootPath = key};
        for (const ProcessSnapshot* p : members) {
            project.pids.push_back(p->pid);
            // Ports and kinds are gathered with repeats and made distinct after the loop.
            if (auto it = listeners.find(p->pid); it != listeners.end())
                project.ports.insert(project.ports.end(), it->second.begin(), it->second.end());
            if (p->devKind) project.kinds.push_back(*p->devKind);
            project.cpu += p->cpu;
            project.memory += p->memory;
            project.diskReadRate += p->diskReadRate;
            project.diskWriteRate += p->diskWriteRate;
            // A missing network rate adds 0, so the project's total does not show whether rates
            // were measured.
            project.netInRate += p->netInRate.value_or(0);
            project.netOutRate += p->netOutRate.value_or(0);
            if (p->startTime && (!project.oldestStart || *p->startTime < *project.oldestStart))
                project.oldestStart = p->startTime;
        }
        // binary_search below relies on this order.
        std::sort(project.pids.begin(), project.pids.end());
        distinctAscending(project.ports);
        std::sort(project.kinds.begin(), project.kinds.end());
        project.kinds.erase(std::unique(project.kinds.begin(), project.kinds.end()), project.kinds.end());
        // Servers keep the order of the list passed in, idle first when it comes from devServers.
        for (const auto& server : servers)
            if (std::binary_search(project.pids.begin(), project.pids.end(), server.pid))
                project.servers.push_back(server);
        out.push_back(std::move(project));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ProjectSnapshot& a, const ProjectSnapshot& b) { return a.memory > b.memory; });
    return out;
}

std::vector<AIWorkload> aiWorkloads(const std::vector<ProcessSnapshot>& processes,
                                    const std::vector<ApplicationSnapshot>& /*apps*/,
                                    const std::vector<ListeningPort>& ports,
                                    const AIModelMap& models, Date now) {
    const PortsByPID listeners = tcpPorts(ports, false);
    std::vector<AIWorkload> out;
    for (const auto& p : processes) {
        std::optional<std::string> runtime;
        // The process's own name, path and arguments are tried first, and a match in the AI
        // category needs no minimum size.
        auto match = DevClassifier::classify(p.name, p.path, splitArguments(p.commandLine));
        if (match && match->category == DevClassifier::Category::ai) {
            runtime = match->kind;
        } else if (p.appKey.starts_with("/")) {
            // Also reached when the process matched another category. The application's path then
            // decides, so its small helper processes would qualify too without the test below.
            auto bundle = DevClassifier::aiRuntime(p.appKey);
            // The memory bound is 200 × 1024 × 1024, and exactly that amount is not enough. A
            // listening port or a graphics share above 0.05 suffices instead; an absent share does
            // not count.
            const bool significant = p.memory > 209'715'200 || listeners.contains(p.pid) || (p.gpu && *p.gpu > 0.05);
            if (bundle && significant) runtime = std::move(bundle);
        }
        if (!runtime) continue;

        AIWorkload w{.pid = p.pid,
                     .runtime = std::move(*runtime),
                     .processName = p.name,
                     .cpu = p.cpu,
                     .gpu = p.gpu,
                     .memory = p.memory,
                     .ports = portsOf(listeners, p.pid),
                     .projectKey = p.projectKey};
        // A pid missing from the map leaves the model fields at their defaults.
        if (auto entry = models.find(p.pid); entry != models.end()) {
            w.models = entry->second.names;
            w.modelMemory = entry->second.memory;
        }
        // A workload without a start time is still listed, just without an uptime set here.
        if (p.startTime) w.uptime = now - *p.startTime;
        out.push_back(std::move(w));
    }
    std::stable_sort(out.begin(), out.end(), [](const AIWorkload& a, const AIWorkload& b) { return a.memory > b.memory; });
    return out;
}

} // namespace quillmere::Aggregator
