/*
 * Folds processes that share an application key into one record each. applications groups them in
 * a single pass, summed turns each group into a record, and the records are then sorted by memory.
 * Figures that were not measured stay absent rather than becoming zero, which the flags and the
 * power check decide.
 */
#include "Aggregation/ApplicationAggregator.h"

#include <algorithm>
#include <unordered_map>

namespace quillmere::Aggregator {

namespace {

// The group must hold at least one process, because front() is read unchecked; applications
// creates a group only when it has a process to add.
ApplicationSnapshot summed(const std::string& key, const std::vector<const ProcessSnapshot*>& group,
                           BundleInfoCache& bundles, const std::map<std::string, int32_t>& runningApps,
                           bool networkAvailable, bool gpuAvailable) {
    const auto info = bundles.info(key);
    ApplicationSnapshot app{.key = key, .name = info.name, .bundleID = info.bundleID};
    if (key.starts_with("/")) app.bundlePath = key;

    // An absent start time counts as the latest possible; ties keep the earlier process.
    const ProcessSnapshot* earliest = group.front();
    // With start times absent, 50, 40 and 40, the third process is chosen: the strict comparison
    // leaves the second 40 aside.
    for (const ProcessSnapshot* p : group)
        if (p->startTime && (!earliest->startTime || *p->startTime < *earliest->startTime)) earliest = p;
    const auto running = runningApps.find(key);
    app.isRunningApp = running != runningApps.end();
    // The desktop's pid takes precedence, even over an older process of the group.
    app.mainPID = app.isRunningApp ? running->second : earliest->pid;

    double netIn = 0, netOut = 0, gpu = 0, power = 0;
    // Tells a measured zero from no reading: absent, 1.5 and 2.0 give 3.5, while a group with no
    // reading leaves powerW absent.
    bool anyPower = false;
    app.pids.reserve(group.size());
    for (const ProcessSnapshot* p : group) {
        app.pids.push_back(p->pid);
        app.cpu += p->cpu;
        app.memory += p->memory;
        app.diskReadRate += p->diskReadRate;
        app.diskWriteRate += p->diskWriteRate;
        netIn += p->netInRate.value_or(0);
        netOut += p->netOutRate.value_or(0);
        gpu += p->gpu.value_or(0);
        if (p->powerW) {
            power += *p->powerW;
            anyPower = true;
        }
        app.threads += p->threads.value_or(0);
        if (p->startTime && (!app.startTime || *p->startTime < *app.startTime)) app.startTime = p->startTime;
        // One restricted process marks the whole application.
        if (p->isRestricted) app.hasRestricted = true;
    }
    std::sort(app.pids.begin(), app.pids.end());
    if (networkAvailable) {
        app.netInRate = netIn;
        app.netOutRate = netOut;
    }
    if (anyPower) app.powerW = power;
    if (gpuAvailable) app.gpu = gpu;
    app.isSystem = key == "system" || key.starts_with("/System/");
    return app;
}

} // namespace

std::vector<ApplicationSnapshot> applications(const std::vector<ProcessSnapshot>& processes, BundleInfoCache& bundles,
                                              const std::map<std::string, int32_t>& runningApps,
                                              bool networkAvailable, bool gpuAvailable) {
    // Groups in order of their first process, so equal memory keeps a reproducible order.
    std::unordered_map<std::string, size_t> index;
    // The keys point into the caller's processes, which must stay unchanged until the records are
    // built. The index stores positions, because growing this vector would move its elements.
    std::vector<std::pair<const std::string*, std::vector<const ProcessSnapshot*>>> groups;
    for (const auto& p : processes) {
        auto [it, added] = index.emplace(p.appKey, groups.size());
        if (added) groups.push_back({&p.appKey, {}});
        groups[it->second].second.push_back(&p);
    }

    std::vector<ApplicationSnapshot> apps;
    apps.reserve(groups.size());
    for (const auto& [key, group] : groups)
        apps.push_back(summed(*key, group, bundles, runningApps, networkAvailable, gpuAvailable));
    // Equal memory keeps the group order, so such rows do not swap places while the process order
    // holds.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const ApplicationSnapshot& a, const ApplicationSnapshot& b) { return a.memory > b.memory; });
    return apps;
}

} // namespace quillmere::Aggregator
