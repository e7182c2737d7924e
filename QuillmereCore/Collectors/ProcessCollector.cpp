/*
 * Samples the running processes and keeps, per pid, what has to survive from one sample to the
 * next: facts about the program, the last usage and the last activity. For each readable process,
 * sample finds or creates its tracked entry, builds a snapshot, adds rates against the previous
 * usage and follows development work into its project. Once the loop is done, entries of vanished
 * processes are dropped and the remaining ones are grouped into applications. That grouping writes
 * a flag back into the tracked entries, which decides whether the next sample reads a cgroup
 * again.
 */
#include "Collectors/ProcessCollector.h"

#include <unistd.h>

#include "Platform/MachTime.h"
#include "Utilities/Counters.h"
#include "Utilities/PathComponents.h"
#include "Utilities/UTF8.h"

namespace quillmere {

namespace {

// The kernel keeps 15 bytes of a process's name; the executable's file name gives the rest.
std::string displayName(const std::string& bsdName, const std::optional<std::string>& path) {
    // The file name is taken only when it continues the kernel's name: "backup-schedule" becomes
    // "backup-scheduler". A process that renamed itself no longer matches its file and keeps the
    // name it chose.
    if (path) {
        auto file = lastComponent(*path);
        if (file.size() > bsdName.size() && file.starts_with(bsdName)) return std::string(file);
    }
    return UTF8::repaired(bsdName);
}

// A program whose executable names no file goes by its process name; a memfd run without renaming
// itself has the memfd's name there too ("memfd:sealed-…"), and then its first argument tells more.
std::string programName(const std::string& bsdName, const std::optional<std::vector<std::string>>& arguments) {
    if (bsdName.starts_with("memfd:") && arguments && !arguments->empty()) {
        auto first = lastComponent(arguments->front());
        // An argument without a usable last component falls through to the process name.
        if (!first.empty()) return UTF8::repaired(first);
    }
    return UTF8::repaired(bsdName);
}

// Absent arguments stay absent, while an empty list gives an empty text. Boundaries are lost, as
// nothing is quoted: "a b" with "c" reads the same as "a" with "b c".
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

// The larger value goes first because an unsigned difference the other way round would wrap.
uint64_t distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

} // namespace

ProcessCollector::ProcessCollector(Options options)
    : reader_(options.root, std::move(options.clocks)),
      entries_(options.env ? *options.env : Env::current(), options.root),
      projectDetector_(options.env ? options.env->home : Env::current().home),
      myUID_(options.uid.value_or(::getuid())) {}

// Each uid is resolved once and then served from the map, so a sample over many processes of one
// user needs a single lookup.
const std::string& ProcessCollector::userName(uint32_t uid) {
    auto it = userNames_.find(uid);
    if (it == userNames_.end()) it = userNames_.emplace(uid, ProcessReader::userName(uid)).first;
    return it->second;
}

// The fields set here belong to the process itself and outlive a change of program; whatever such
// a change can alter is filled in by readProgram.
ProcessCollector::StaticInfo ProcessCollector::readStatics(const ProcessReader::BSDInfo& info) {
    StaticInfo s{.startTicks = info.startTicks,
                 .inode = info.inode,
                 .responsiblePID = ProcessReader::responsiblePID(info.pid),
                 .isKernelThread = info.isKernelThread};
    readProgram(info, s);
    return s;
}

// Also runs on an entry already in use, so it has to overwrite or clear each field that depends on
// the program or its owner. Clearing cwd and projectKey makes followDevelopment look the project
// up again.
void ProcessCollector::readProgram(const ProcessReader::BSDInfo& info, StaticInfo& s) {
    const int32_t pid = info.pid;
    s.uid = info.uid;
    s.user = userName(info.uid);
    const auto executable = reader_.executable(pid);
    s.path = executable ? std::optional(UTF8::repaired(executable->path)) : std::nullopt;
    s.cgroup = reader_.cgroup(pid);
    s.bsdName = info.name;
    s.arguments.reset();
    s.dev.reset();
    s.cwd.reset();
    s.projectKey.reset();
    // Arguments are read for the collector's own user only. Other users' processes therefore have
    // no command line and are not classified as developer processes.
    if (info.uid == myUID_) {
        s.arguments = reader_.arguments(pid);
        s.dev = DevClassifier::classify(info.name, s.path, s.arguments);
    }
    // Both fields below derive from the arguments, so they have to follow the read above.
    s.commandLine = joined(s.arguments);
    s.programName = executable && executable->namesNoFile ? std::optional(programName(info.name, s.arguments))
                                                          : std::nullopt;
}

ProcessCollector::Output ProcessCollector::sample(double at, const NetworkRates* network, const GPUShares* gpu,
                                                  bool refreshProjects,
                                                  const std::unordered_set<int32_t>& listeningPIDs, bool otherUsers) {
    const Tick tick{.now = at,
                    .nanosPerTick = MachTime::nanosPerTick(),
                    .network = network,
                    .gpu = gpu,
                    .refreshProjects = refreshProjects,
                    .listeningPIDs = &listeningPIDs};
    // Has to precede the grouping at the end of the sample, which looks applications up in these
    // entries.
    entries_.refresh();
    reader_.updateBootTime();

    Output output;
    const auto pids = reader_.allPIDs();
    reader_.keepFilesOf(pids);
    output.processes.reserve(pids.size());
    std::unordered_set<int32_t> seen;
    seen.reserve(pids.size());
    std::vector<AppGrouper::Input> grouperInputs;
    grouperInputs.reserve(pids.size());

    for (int32_t pid : pids) {
        auto sampled = reader_.sample(pid, otherUsers ? std::nullopt : std::optional(myUID_));
        // A process skipped here is missing from seen as well, so its tracked entry goes at the
        // end of this sample and it starts afresh if it comes back.
        if (!sampled || sampled->info.isZombie()) continue;
        const auto& info = sampled->info;
        seen.insert(pid);

        // Tracking comes first because the snapshot copies the static facts, which may just have
        // been read again.
        Tracked& tracked = track(info, tick);
        ProcessSnapshot p = snapshotOf(*sampled, tracked.statics);
        if (p.isRestricted) ++output.restrictedCount;
        if (info.uid != myUID_) {
            ++output.otherUsersCount;
            if (p.isRestricted) ++output.otherUsersRestricted;
        }
        // Ticks become seconds: 2500 ticks of 1000000 ns each are 2.5 s.
        output.lifetimeCPUSeconds.emplace(pid, tick.nanosPerTick * static_cast<double>(sampled->usage.cpuTicks) / 1e9);
        // Rates come before followDevelopment, which judges activity by the CPU and network
        // figures set here.
        addRates(p, sampled->usage, tracked, tick);
        followDevelopment(p, tracked, tick);

        // Keys become names and JSON text: the kernel's name goes in as valid UTF-8.
        grouperInputs.push_back(AppGrouper::Input{.pid = pid,
                                                  .ppid = info.ppid,
                                                  .responsiblePID = tracked.statics.responsiblePID,
                                                  .name = UTF8::repaired(info.name),
                                                  .path = tracked.statics.path,
                                                  .programName = tracked.statics.programName,
                                                  .cgroup = tracked.statics.cgroup,
                                                  .isKernelThread = tracked.statics.isKernelThread});
        output.processes.push_back(std::move(p));
    }

    // Forgetting keeps the entry of each process in the output, and assignApplications relies on
    // finding them.
    forgetExcept(seen);
    assignApplications(output.processes, grouperInputs);
    return output;
}

ProcessCollector::Tracked& ProcessCollector::track(const ProcessReader::BSDInfo& info, const Tick& tick) {
    // The tolerance is converted from seconds to ticks: at 10000000 ns per tick, each second of it
    // is 100 ticks.
    const double sameStartTicks = kSameStart * 1e9 / tick.nanosPerTick;
    auto it = tracked_.find(info.pid);
    const auto otherIncarnation = [&](const StaticInfo& statics) {
        // Inodes decide when both are known, with 0 standing for unknown. Otherwise the start
        // times do, and they may differ by less than the tolerance without meaning another
        // process.
        if (statics.inode != 0 && info.inode != 0) return statics.inode != info.inode;
        return static_cast<double>(distance(statics.startTicks, info.startTicks)) >= sameStartTicks;
    };
    if (it == tracked_.end() || otherIncarnation(it->second.statics)) {
        // A new process, or a new one under a reused pid: nothing of the old one carries over.
        return tracked_.insert_or_assign(info.pid, Tracked{.statics = readStatics(info), .firstSeen = tick.now})
            .first->second;
    }
    StaticInfo& statics = it->second.statics;
    if (statics.inode == 0) statics.inode = info.inode; // its files were opened again, with a pidfd this time
    if (statics.bsdName != info.name || statics.uid != info.uid) {
        // Same process, new program or new owner: a fork caught before its exec or its setuid, or
        // a process that renamed itself. Its counters and history stay; what it runs and whose it
        // is are read again.
        readProgram(info, statics);
    } else if (statics.cgroupUnsettled) {
        // Reached only when name and owner are unchanged, since readProgram already reads the
        // cgroup. It repeats on each sample until assignApplications clears the flag.
        statics.cgroup = reader_.cgroup(info.pid);
    }
    return it->second;
}

ProcessSnapshot ProcessCollector::snapshotOf(const ProcessReader::Sample& sampled, const StaticInfo& statics) const {
    const auto& info = sampled.info;
    const auto& usage = sampled.usage;
    // A program name exists only when the executable names no file, and then it wins; otherwise
    // the kernel's name is completed from the path.
    ProcessSnapshot p{.pid = info.pid,
                      .ppid = info.ppid,
                      .responsiblePID = statics.responsiblePID,
                      .name = statics.programName ? *statics.programName : displayName(info.name, statics.path),
                      .path = statics.path,
                      .user = statics.user,
                      .uid = statics.uid,
                      .startTime = info.startTime,
                      .startTicks = info.startTicks,
                      .pidfdInode = statics.inode,
                      .state = stateLabel(info.status),
                      .threads = sampled.threads,
                      .memory = usage.footprint,
                      .isRestricted = usage.isRestricted(),
                      .isDevProcess = statics.dev.has_value(),
                      .devKind = statics.dev ? std::optional(statics.dev->kind) : std::nullopt,
                      .commandLine = statics.commandLine,
                      .cwd = statics.cwd};
    if (usage.disk) {
        p.diskReadTotal = usage.disk->readBytes;
        p.diskWriteTotal = usage.disk->writeBytes;
    }
    return p;
}

void ProcessCollector::addRates(ProcessSnapshot& p, const ProcessReader::Usage& usage, Tracked& tracked,
                                const Tick& tick) const {
    // Time must have moved forward, or dt would be zero or negative. A first sighting has no rates
    // either.
    if (tracked.previous && tracked.previous->time < tick.now) {
        const double dt = tick.now - tracked.previous->time;
        const auto& old = tracked.previous->usage;
        // A result of 1 is one processor kept fully busy: 50 ticks of 10000000 ns over 2 s are 0.5
        // s of work, giving 0.25.
        if (usage.cpuTicks >= old.cpuTicks)
            p.cpu = tick.nanosPerTick * static_cast<double>(usage.cpuTicks - old.cpuTicks) / 1e9 / dt;
        // Only between two readable io files: a process that changes owner must not count its
        // whole history as one tick's I/O.
        if (usage.disk && old.disk) {
            p.diskReadRate = Counters::rate(usage.disk->readBytes, old.disk->readBytes, dt);
            p.diskWriteRate = Counters::rate(usage.disk->writeBytes, old.disk->writeBytes, dt);
        }
        // Two zero readings mean there is no energy figure to report, so the power stays unset.
        // Nanojoules per second over 1e9 are watts: 5000000000 nJ in 2 s is 2.5 W.
        if (usage.energyNJ != 0 || old.energyNJ != 0) p.powerW = Counters::rate(usage.energyNJ, old.energyNJ, dt) / 1e9;
    }
    // Stored even when no rate was computed, so the next sample compares with this one. It must
    // follow the comparisons, which still need the old usage.
    tracked.previous = Previous{.usage = usage, .time = tick.now};

    // Without a table the rates stay unset; a table that lacks this pid means 0.
    if (tick.network) {
        auto entry = tick.network->find(p.pid);
        p.netInRate = entry == tick.network->end() ? 0.0 : entry->second.inRate;
        p.netOutRate = entry == tick.network->end() ? 0.0 : entry->second.outRate;
    }
    if (tick.gpu) {
        auto entry = tick.gpu->find(p.pid);
        p.gpu = entry == tick.gpu->end() ? 0.0 : entry->second;
    }
}

void ProcessCollector::followDevelopment(ProcessSnapshot& p, Tracked& tracked, const Tick& tick) {
    // Developer processes and the user's listeners are followed into their projects and watched
    // for activity; other users' processes never are.
    StaticInfo& statics = tracked.statics;
    if (statics.uid != myUID_ || !(statics.dev || tick.listeningPIDs->contains(p.pid))) return;
    // While neither directory nor project is known, the lookup is repeated on each sample; once
    // either is found it waits for a refresh.
    if (tick.refreshProjects || (!statics.cwd && !statics.projectKey)) {
        auto cwd = reader_.currentDirectory(p.pid);
        // The detector gets the directory as it was read; only the stored copies are repaired to
        // valid UTF-8.
        statics.projectKey = repaired(projectDetector_.project(cwd, statics.arguments));
        statics.cwd = repaired(cwd);
    }
    // The snapshot was filled before this lookup, so its directory may be outdated and is set
    // again.
    p.cwd = statics.cwd;
    p.projectKey = statics.projectKey;
    bool followed = statics.dev.has_value();
    if (!followed && statics.projectKey) {
        // An unclassified listener is known only by its own name.
        p.isDevProcess = true;
        p.devKind = p.name;
        followed = true;
    }
    if (followed) {
        // Without a network table only CPU use can count as activity. Both thresholds have to be
        // exceeded, not just met.
        const bool busy = p.cpu > kActiveCPU ||
                          (tick.network && p.netInRate.value_or(0) + p.netOutRate.value_or(0) > kActiveNetwork);
        if (busy) tracked.lastActive = tick.now;
    }
}

void ProcessCollector::forgetExcept(const std::unordered_set<int32_t>& seen) {
    // Exited, unreadable and zombie processes take their history with them.
    std::erase_if(tracked_, [&](const auto& entry) { return !seen.contains(entry.first); });
}

void ProcessCollector::assignApplications(std::vector<ProcessSnapshot>& processes,
                                          const std::vector<AppGrouper::Input>& inputs) {
    const Date wallNow = Clock::now(); // only to tell the age of processes
    const auto keys = AppGrouper::assign(inputs, entries_);
    for (auto& p : processes) {
        auto key = keys.find(p.pid);
        p.appKey = key == keys.end() ? AppGrouper::systemKey : key->second;
        // Throws for an untracked pid, so this must run after each listed process has been tracked
        // and before its entry could be erased.
        auto& statics = tracked_.at(p.pid).statics;
        // A young process grouped merely by its executable may still be moved to its final cgroup,
        // so the flag has it read again on the next sample. Without a start time its age is
        // unknown and the cgroup counts as settled.
        statics.cgroupUnsettled = p.appKey.starts_with("exe:") && !statics.isKernelThread && p.startTime &&
                                  wallNow - *p.startTime < kCgroupSettle;
    }
}

// The time must be on the same clock as the one given to sample. First seen at 100 and last active
// at 130, a process asked about at 160 was observed for 60 and has been idle for 30. An untracked
// pid gets the default values.
ProcessCollector::Activity ProcessCollector::activity(int32_t pid, double now) const {
    Activity activity;
    if (auto it = tracked_.find(pid); it != tracked_.end()) {
        if (it->second.lastActive) activity.sinceActive = now - *it->second.lastActive;
        activity.observed = now - it->second.firstSeen;
    }
    return activity;
}

// Reads nothing itself: with both fields cleared, the next sample looks the directory and project
// up again, even without a project refresh.
void ProcessCollector::refreshCWD(int32_t pid) {
    if (auto it = tracked_.find(pid); it != tracked_.end()) {
        it->second.statics.cwd.reset();
        it->second.statics.projectKey.reset();
    }
}

} // namespace quillmere
