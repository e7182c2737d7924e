#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Aggregation/AppGrouper.h"
#include "Aggregation/DevClassifier.h"
#include "Aggregation/ProcessActivity.h"
#include "Aggregation/ProjectDetector.h"
#include "Collectors/NettopSampler.h"
#include "Models/ProcessSnapshot.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/ProcessReader.h"

namespace quillmere {

// One ProcessSnapshot per process on every tick. Remembers per process incarnation the facts that
// do not change, the previous counters (for rates), when the process was first seen and when it
// was last active. A pid reused by a new process is told apart by its start time, and where the
// kernel gives one, by its pidfd inode (two starts within one clock tick look alike). Every process,
// other users' included, has its CPU time and memory read on every tick; only other users' disk
// I/O is withheld by the kernel, which makes them restricted.
// Used only from the engine's loop thread; it has no lock of its own.
class ProcessCollector {
public:
    // Facts read once per process incarnation.
    struct StaticInfo {
        // Identifies the incarnation. Counted in ticks after boot rather than as a date, which moves
        // whenever the boot instant is derived again after a wall-clock step.
        uint64_t startTicks = 0;
        uint64_t inode = 0; // the pidfd inode, where the kernel gives one (0 otherwise)
        std::optional<std::string> path;
        // Set when the executable names no file (deleted, or a memfd): the name to go by.
        std::optional<std::string> programName;
        int32_t responsiblePID = 0;
        uint32_t uid = 0;
        std::string user;
        std::optional<std::vector<std::string>> arguments; // the program's own user's processes only
        std::optional<DevClassifier::Match> dev;             // likewise
        std::optional<std::string> cwd;
        std::optional<std::string> projectKey;
        std::optional<std::string> commandLine; // arguments joined with spaces, as valid UTF-8
        std::optional<std::string> cgroup;
        std::string bsdName; // the kernel's name when these facts were read
        bool isKernelThread = false;
        // Desktops move a freshly launched app into its own unit just after it starts: a young
        // process without an application has its cgroup read again on the next sample.
        bool cgroupUnsettled = false;

        bool operator==(const StaticInfo&) const = default;
    };

    struct Previous {
        ProcessReader::Usage usage;
        double time = 0;

        bool operator==(const Previous&) const = default;
    };

    // All the collector keeps about one process incarnation between samples.
    struct Tracked {
        StaticInfo statics;
        std::optional<Previous> previous; // the last counters, for rates
        double firstSeen = 0;
        std::optional<double> lastActive;

        bool operator==(const Tracked&) const = default;
    };

    struct Output {
        std::vector<ProcessSnapshot> processes; // in /proc's order
        int64_t restrictedCount = 0;  // whose disk I/O the kernel withholds, whoever owns them
        int64_t otherUsersCount = 0;  // owned by another user, root included
        int64_t otherUsersRestricted = 0;
        std::unordered_map<int32_t, double> lifetimeCPUSeconds; // every process

        bool operator==(const Output&) const = default;
    };

    using Activity = ProcessActivity;

    using NetworkRates = std::unordered_map<int32_t, NettopSampler::Rates>;
    using GPUShares = std::unordered_map<int32_t, double>;

    struct Options {
        FsRoot root;
        std::optional<Env> env;      // home for projects, folders of desktop entries; default: this process's
        std::optional<uint32_t> uid; // the program's own user; default getuid()
        BootClock::Clocks clocks;    // start times' boot instant; default the system's (btime alone under a fixture)
    };

    explicit ProcessCollector(Options options = {});
    ProcessCollector(const ProcessCollector&) = delete;
    ProcessCollector& operator=(const ProcessCollector&) = delete;

    // One tick at time `at` (seconds; only differences matter). A null network map is an absent
    // one: per-process network is not measured. Without `otherUsers`, processes of other users
    // (root's included) are read only as far as needed to know their owner, and left out.
    Output sample(double at, const NetworkRates* network, const GPUShares* gpu, bool refreshProjects,
                  const std::unordered_set<int32_t>& listeningPIDs, bool otherUsers = true);

    Activity activity(int32_t pid, double now) const;
    // Forget the cached working folder and project, so the next sample reads them again.
    void refreshCWD(int32_t pid);

    uint32_t myUID() const { return myUID_; }
    ProjectDetector& projectDetector() { return projectDetector_; }
    const std::unordered_map<int32_t, Tracked>& tracked() const { return tracked_; }

    // A process with CPU above this fraction of a core, or traffic above the rate below, is active.
    static constexpr double kActiveCPU = 0.01;
    static constexpr double kActiveNetwork = 2048; // bytes per second, in and out together
    // Start times this far apart (seconds) or further are different processes.
    static constexpr double kSameStart = 1.0;
    // Until this age (seconds since its start) a process without an application is watched for
    // its move into an application's unit.
    static constexpr double kCgroupSettle = 10;

private:
    // One tick's fixed inputs, handed to each step.
    struct Tick {
        double now = 0;
        double nanosPerTick = 0;
        const NetworkRates* network = nullptr;
        const GPUShares* gpu = nullptr;
        bool refreshProjects = false;
        const std::unordered_set<int32_t>* listeningPIDs = nullptr;
    };

    StaticInfo readStatics(const ProcessReader::BSDInfo& info);
    void readProgram(const ProcessReader::BSDInfo& info, StaticInfo& statics);
    const std::string& userName(uint32_t uid);

    // The steps of a sample, over one process's record.
    Tracked& track(const ProcessReader::BSDInfo& info, const Tick& tick);
    ProcessSnapshot snapshotOf(const ProcessReader::Sample& sampled, const StaticInfo& statics) const;
    void addRates(ProcessSnapshot& p, const ProcessReader::Usage& usage, Tracked& tracked, const Tick& tick) const;
    void followDevelopment(ProcessSnapshot& p, Tracked& tracked, const Tick& tick);
    void forgetExcept(const std::unordered_set<int32_t>& seen);
    void assignApplications(std::vector<ProcessSnapshot>& processes, const std::vector<AppGrouper::Input>& inputs);

    ProcessReader reader_;
    DesktopEntries entries_;
    ProjectDetector projectDetector_;
    const uint32_t myUID_;
    std::unordered_map<int32_t, Tracked> tracked_;
    std::unordered_map<uint32_t, std::string> userNames_;
};

} // namespace quillmere
