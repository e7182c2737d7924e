#include "Collectors/ProcessCollector.h"

#include <unistd.h>

#include "Aggregation/AppGrouper.h"
#include "Platform/MachTime.h"
#include "Utilities/UTF8.h"

namespace quillmere {

namespace {

std::string_view lastComponent(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The kernel keeps 15 bytes of a process's name; the executable's file name gives the rest.
std::string displayName(const std::string& bsdName, const std::optional<std::string>& path) {
    if (path) {
        auto file = lastComponent(*path);
        if (file.size() > bsdName.size() && file.starts_with(bsdName)) return std::string(file);
    }
    return UTF8::repaired(bsdName);
}

std::optional<std::string> joined(const std::optional<std::vector<std::string>>& arguments) {
    if (!arguments) return std::nullopt;
    std::string text;
    for (size_t i = 0; i < arguments->size(); ++i) {
        if (i > 0) text.push_back(' ');
        text.append((*arguments)[i]);
    }
    return UTF8::repaired(text);
}

std::optional<std::string> repaired(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return UTF8::repaired(*text);
}

std::string stateLabel(uint32_t status) {
    // Zombies never get this far.
    switch (status) {
    case 1: return "Starting";
    case 2: return "Running";
    case 3: return "Sleeping";
    case 4: return "Stopped";
    default: return "Unknown";
    }
}

double rate(uint64_t current, uint64_t previous, double seconds) {
    return current >= previous ? static_cast<double>(current - previous) / seconds : 0;
}

uint64_t distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

} // namespace

ProcessCollector::ProcessCollector(Options options)
    : reader_(options.root, std::move(options.clocks)),
      entries_(options.env ? *options.env : Env::current(), options.root),
      projectDetector_(options.env ? options.env->home : Env::current().home),
      myUID_(options.uid.value_or(::getuid())) {}

const std::string& ProcessCollector::userName(uint32_t uid) {
    auto it = userNames_.find(uid);
    if (it == userNames_.end()) it = userNames_.emplace(uid, ProcessReader::userName(uid)).first;
    return it->second;
}

ProcessCollector::StaticInfo ProcessCollector::readStatics(const ProcessReader::BSDInfo& info) {
    StaticInfo s{.startTicks = info.startTicks,
                 .responsiblePID = ProcessReader::responsiblePID(info.pid),
                 .isKernelThread = info.isKernelThread};
    readProgram(info, s);
    return s;
}

void ProcessCollector::readProgram(const ProcessReader::BSDInfo& info, StaticInfo& s) {
    const int32_t pid = info.pid;
    s.uid = info.uid;
    s.user = userName(info.uid);
    s.path = repaired(reader_.path(pid));
    s.cgroup = reader_.cgroup(pid);
    s.bsdName = info.name;
    s.arguments.reset();
    s.dev.reset();
    s.cwd.reset();
    s.projectKey.reset();
    if (info.uid == myUID_) {
        s.arguments = reader_.arguments(pid);
        s.dev = DevClassifier::classify(info.name, s.path, s.arguments);
    }
    s.commandLine = joined(s.arguments);
}

ProcessCollector::Output ProcessCollector::sample(double at, const NetworkRates* network, const GPUShares* gpu,
                                                  bool refreshProjects,
                                                  const std::unordered_set<int32_t>& listeningPIDs) {
    const double now = at;
    const Date wallNow = Clock::now(); // only to tell the age of processes
    const double nanosPerTick = MachTime::nanosPerTick();
    const double sameStartTicks = kSameStart * 1e9 / nanosPerTick;
    entries_.refresh();
    reader_.updateBootTime();

    Output output;
    const auto pids = reader_.allPIDs();
    output.processes.reserve(pids.size());
    std::unordered_set<int32_t> seen;
    seen.reserve(pids.size());
    std::vector<AppGrouper::Input> grouperInputs;
    grouperInputs.reserve(pids.size());

    for (int32_t pid : pids) {
        auto sampled = reader_.sample(pid);
        if (!sampled || sampled->info.isZombie()) continue;
        const auto& info = sampled->info;
        seen.insert(pid);

        auto it = statics_.find(pid);
        if (it == statics_.end() ||
            static_cast<double>(distance(it->second.startTicks, info.startTicks)) >= sameStartTicks) {
            // A new process, or a new one under a reused pid: nothing of the old one carries over.
            it = statics_.insert_or_assign(pid, readStatics(info)).first;
            previous_.erase(pid);
            firstSeen_[pid] = now;
            lastActive_.erase(pid);
        } else if (it->second.bsdName != info.name || it->second.uid != info.uid) {
            // Same process, new program or new owner: a fork caught before its exec or its
            // setuid, or a process that renamed itself. Its counters and history stay; what it
            // runs and whose it is are read again.
            readProgram(info, it->second);
        } else if (it->second.cgroupUnsettled) {
            it->second.cgroup = reader_.cgroup(pid);
        }
        StaticInfo& statics = it->second;
        const auto& usage = sampled->usage;

        ProcessSnapshot p{.pid = pid,
                          .ppid = info.ppid,
                          .responsiblePID = statics.responsiblePID,
                          .name = displayName(info.name, statics.path),
                          .path = statics.path,
                          .user = statics.user,
                          .uid = statics.uid,
                          .startTime = info.startTime,
                          .startTicks = info.startTicks,
                          .state = stateLabel(info.status),
                          .threads = sampled->threads,
                          .memory = usage.footprint,
                          .isRestricted = usage.isRestricted(),
                          .isDevProcess = statics.dev.has_value(),
                          .devKind = statics.dev ? std::optional(statics.dev->kind) : std::nullopt,
                          .commandLine = statics.commandLine,
                          .cwd = statics.cwd};

        if (usage.disk) {
            p.diskReadTotal = usage.disk->readBytes;
            p.diskWriteTotal = usage.disk->writeBytes;
        } else {
            ++output.restrictedCount;
        }
        output.lifetimeCPUSeconds.emplace(pid, nanosPerTick * static_cast<double>(usage.cpuTicks) / 1e9);
        auto prev = previous_.find(pid);
        if (prev != previous_.end() && prev->second.time < now) {
            const double dt = now - prev->second.time;
            const auto& old = prev->second.usage;
            if (usage.cpuTicks >= old.cpuTicks)
                p.cpu = nanosPerTick * static_cast<double>(usage.cpuTicks - old.cpuTicks) / 1e9 / dt;
            // Only between two readable io files: a process that changes owner must not count
            // its whole history as one tick's I/O.
            if (usage.disk && old.disk) {
                p.diskReadRate = rate(usage.disk->readBytes, old.disk->readBytes, dt);
                p.diskWriteRate = rate(usage.disk->writeBytes, old.disk->writeBytes, dt);
            }
            if (usage.energyNJ != 0 || old.energyNJ != 0) p.powerW = rate(usage.energyNJ, old.energyNJ, dt) / 1e9;
        }
        previous_.insert_or_assign(pid, Previous{.usage = usage, .time = now});

        if (network) {
            auto entry = network->find(pid);
            p.netInRate = entry == network->end() ? 0.0 : entry->second.inRate;
            p.netOutRate = entry == network->end() ? 0.0 : entry->second.outRate;
        }
        if (gpu) {
            auto entry = gpu->find(pid);
            p.gpu = entry == gpu->end() ? 0.0 : entry->second;
        }

        // Developer processes and the user's listeners are followed into their projects and
        // watched for activity; other users' processes never are.
        if (statics.uid == myUID_ && (statics.dev || listeningPIDs.contains(pid))) {
            if (refreshProjects || (!statics.cwd && !statics.projectKey)) {
                auto cwd = reader_.currentDirectory(pid);
                statics.projectKey = repaired(projectDetector_.project(cwd, statics.arguments));
                statics.cwd = repaired(cwd);
            }
            p.cwd = statics.cwd;
            p.projectKey = statics.projectKey;
            bool tracked = statics.dev.has_value();
            if (!tracked && statics.projectKey) {
                // An unclassified listener is known only by its own name.
                p.isDevProcess = true;
                p.devKind = p.name;
                tracked = true;
            }
            if (tracked) {
                const bool busy = p.cpu > kActiveCPU ||
                                  (network && p.netInRate.value_or(0) + p.netOutRate.value_or(0) > kActiveNetwork);
                if (busy) lastActive_[pid] = now;
            }
        }

        // Keys become names and JSON text: the kernel's name goes in as valid UTF-8.
        grouperInputs.push_back(AppGrouper::Input{.pid = pid,
                                                  .ppid = info.ppid,
                                                  .responsiblePID = statics.responsiblePID,
                                                  .name = UTF8::repaired(info.name),
                                                  .path = statics.path,
                                                  .cgroup = statics.cgroup,
                                                  .isKernelThread = statics.isKernelThread});
        output.processes.push_back(std::move(p));
    }

    // Exited, unreadable and zombie processes take their history with them.
    for (auto it = statics_.begin(); it != statics_.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        previous_.erase(it->first);
        lastActive_.erase(it->first);
        firstSeen_.erase(it->first);
        it = statics_.erase(it);
    }

    const auto keys = AppGrouper::assign(grouperInputs, entries_);
    for (auto& p : output.processes) {
        auto key = keys.find(p.pid);
        p.appKey = key == keys.end() ? AppGrouper::systemKey : key->second;
        auto& statics = statics_.at(p.pid);
        statics.cgroupUnsettled = p.appKey.starts_with("exe:") && !statics.isKernelThread && p.startTime &&
                                  wallNow - *p.startTime < kCgroupSettle;
    }
    return output;
}

ProcessCollector::Activity ProcessCollector::activity(int32_t pid, double now) const {
    Activity activity;
    if (auto it = lastActive_.find(pid); it != lastActive_.end()) activity.sinceActive = now - it->second;
    if (auto it = firstSeen_.find(pid); it != firstSeen_.end()) activity.observed = now - it->second;
    return activity;
}

void ProcessCollector::refreshCWD(int32_t pid) {
    if (auto it = statics_.find(pid); it != statics_.end()) {
        it->second.cwd.reset();
        it->second.projectKey.reset();
    }
}

} // namespace quillmere
