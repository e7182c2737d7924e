#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/BootClock.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/ProcPid.h"
#include "Utilities/Time.h"

namespace quillmere {

// The kernel's per-process facts, read from /proc through one folder descriptor held open.
// Every read is one openat and one read into a fixed buffer (cmdline excepted), so the process
// collector can call it for every process on every tick. A refused or vanished read is absent.
// Safe to use from several threads at once, except updateBootTime.
class ProcessReader {
public:
    struct BSDInfo {
        int32_t pid = 0;
        int32_t ppid = 0;
        uint32_t uid = 0;
        std::string name; // /proc/PID/comm: at most 15 bytes, like the short name of the process table
        uint32_t status = 0; // 2 runnable, 3 sleeping, 4 stopped, 5 zombie, 0 unknown
        uint64_t startTicks = 0; // clock ticks after boot: unlike startTime, never moved by a wall-clock step
        Date startTime = 0;
        bool isKernelThread = false;

        bool operator==(const BSDInfo&) const = default;

        bool isZombie() const { return status == 5; }
        // "Starting", "Running", "Sleeping", "Stopped", "Zombie" or "Unknown".
        std::string stateLabel() const;
    };

    // Counters since the process started. stat and status are world-readable, so CPU time and
    // memory are known for every process; io is the one file the kernel withholds from other users.
    struct Usage {
        uint64_t cpuTicks = 0;  // user + system time, clock ticks (MachTime::nanosPerTick)
        uint64_t footprint = 0; // RssAnon + RssShmem, bytes
        std::optional<ProcPid::IO> disk; // bytes read from and written to storage; absent when io is refused
        uint64_t energyNJ = 0;  // Linux keeps no per-process energy counter

        bool operator==(const Usage&) const = default;

        // Usage refused in part: the process is restricted.
        bool isRestricted() const { return !disk; }
    };

    // What one tick needs of one process, from one read of stat, status and io each.
    struct Sample {
        BSDInfo info;
        Usage usage;
        std::optional<int64_t> threads;

        bool operator==(const Sample&) const = default;
    };

    // Opens root's /proc; a reader whose folder cannot be opened lists nothing. Start times
    // count from a BootClock over root and clocks.
    explicit ProcessReader(const FsRoot& root = {}, BootClock::Clocks clocks = {});
    ProcessReader(ProcessReader&&) = default;
    ProcessReader& operator=(ProcessReader&&) = default;

    bool isOpen() const { return proc_.valid(); }

    // Thread-group leaders, in /proc's order. There is no pid 0 on Linux.
    std::vector<int32_t> allPIDs() const;
    std::optional<BSDInfo> bsdInfo(int32_t pid) const;
    std::optional<std::string> path(int32_t pid) const;
    // Absent when cmdline cannot be read; an empty list for a kernel thread or a process that
    // cleared its arguments.
    std::optional<std::vector<std::string>> arguments(int32_t pid) const;
    // Linux holds no other process responsible for one.
    static int32_t responsiblePID(int32_t pid) { return pid; }
    // The password database's name, or the uid in decimal.
    static std::string userName(uint32_t uid);
    // Absent when stat or status cannot be read.
    std::optional<Usage> usage(int32_t pid) const;
    std::optional<int64_t> threadCount(int32_t pid) const;
    std::optional<std::string> currentDirectory(int32_t pid) const;
    // The process's systemd cgroup (the unified hierarchy's path), for application keys.
    std::optional<std::string> cgroup(int32_t pid) const;

    // bsdInfo, usage and threadCount together, reading each file once.
    std::optional<Sample> sample(int32_t pid) const;

    // The boot instant start times are counted from.
    Date bootTime() const { return bootTime_; }
    // Derives the boot instant again when the wall clock has stepped (once per tick is enough).
    void updateBootTime();

private:
    struct Files;
    bool readFiles(int32_t pid, Files& files, bool withIO) const;
    std::optional<BSDInfo> infoFrom(int32_t pid, const Files& files) const;
    static std::optional<Usage> usageFrom(const Files& files);

    UniqueFd proc_;
    BootClock bootClock_;
    Date bootTime_ = 0;
};

} // namespace quillmere
