#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/BootClock.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/ProcPid.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/Time.h"

namespace quillmere {

// The kernel's per-process facts, read from /proc through one folder descriptor held open.
// Every read is one openat and one read into a fixed buffer (cmdline excepted), so the process
// collector can call it for every process on every tick. A refused or vanished read is absent.
// On the live /proc, sample keeps each process's stat, status, io and schedstat open from one
// call to the next and reads them again from their start: one system call per file instead of
// three, and for a process of one thread that has not run since, one small read in all.
// The const reads are safe to use from several threads at once; sample, allPIDs and
// updateBootTime are for one thread.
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
        // The process's pidfd inode (PidFd::inode), recorded when its files were first opened:
        // with pid, it tells apart processes that started within one clock tick. 0 when unknown.
        uint64_t inode = 0;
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

    struct Executable {
        std::string path; // without the " (deleted)" the kernel appends
        // A deleted file or a memfd: its name is not the program's (a memfd is called
        // "memfd:sealed-…" or whatever its maker chose).
        bool namesNoFile = false;

        bool operator==(const Executable&) const = default;
    };

    // Thread-group leaders, in /proc's order. There is no pid 0 on Linux.
    std::vector<int32_t> allPIDs() const;
    std::optional<BSDInfo> bsdInfo(int32_t pid) const;
    // Absent when exe cannot be read (other users' processes, kernel threads).
    std::optional<Executable> executable(int32_t pid) const;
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

    // bsdInfo, usage and threadCount together, reading each file once. The files stay open (on
    // the live /proc, while descriptors last) and are tied to the process they were opened for:
    // after it ends they fail, even when its pid already names another process, and are opened
    // again for that one. With `onlyOwner`, a process whose real uid differs is absent: of it
    // only stat and status are read, to know its owner. On the live /proc it is then watched
    // through a pidfd, which tells when it ends and, on kernels since 6.13, its owner; elsewhere
    // the owner is read again only every few samples (a process that takes on the user's uid
    // shows within that many ticks).
    std::optional<Sample> sample(int32_t pid, std::optional<uint32_t> onlyOwner = std::nullopt);
    // Once per pass over the processes, with the latest listing: closes the files of processes
    // no longer listed and takes the descriptor budget from the limit again.
    void keepFilesOf(const std::vector<int32_t>& listed);
    // Descriptors sample keeps open now.
    size_t keptDescriptors() const { return keptCount_; }

    // The boot instant start times are counted from.
    Date bootTime() const { return bootTime_; }
    // Derives the boot instant again when the wall clock has stepped (once per tick is enough).
    void updateBootTime();

private:
    struct Files;
    // One process's files held open between samples.
    struct Kept {
        UniqueFd stat, status, io, schedstat;
        // The kernel shows io only to the process's own user (and to a privileged reader): once
        // refused, it is asked again only when the process's real uid has changed.
        bool ioRefused = false;
        uint32_t refusedUid = 0;
        // The last reading. What status gives (owner, anonymous and shared memory) changes only
        // with what stat shows (run time, faults, size, threads, name, state): while stat reads as
        // it did, that status stands. A process of one thread whose schedstat (its run time and
        // run count) has not moved has not run since: its whole reading stands, for one small
        // read. Either stands for a few samples at most.
        std::optional<ProcPid::Stat> lastStat;
        std::optional<ProcPid::Status> lastStatus;
        std::optional<ProcPid::IO> lastIO;
        std::array<char, 64> run{}; // schedstat's text at the last reading; empty when not to be trusted
        uint8_t runLength = 0;
        int reused = 0;
        uint64_t inode = 0;
        bool ioTried = false; // opened with the others, or refused then

        size_t count() const { return size_t{stat.valid()} + status.valid() + io.valid() + schedstat.valid(); }
        bool idleSince(std::string_view schedstatText) const;
    };

    // Another user's process, left out: only what tells whether it still is.
    struct LeftOut {
        UniqueFd pidfd;
        // Where the pidfd cannot tell the owner; invalid also for a kernel thread, whose owner
        // never changes.
        UniqueFd status;
        uint32_t uid = 0;    // its owner when last read
        bool asked = false;  // the pidfd tells its owner, and its end, at every sample
        int samplesLeft = 0; // until its owner is read again from status
    };

    bool readFiles(int32_t pid, Files& files, bool withIO) const;
    void leaveOut(int32_t pid, uint32_t uid);
    void forget(std::unordered_map<int32_t, LeftOut>::iterator it);
    bool stillLeftOut(LeftOut& entry, uint32_t owner);
    void dropEndedLeftOut(const std::vector<int32_t>& sortedListed);
    bool readKept(int32_t pid, Files& files);
    bool openKept(int32_t pid, Kept& kept, bool withIO);
    bool readThrough(int32_t pid, Kept& kept, Files& files, bool justOpened);
    bool readStatStatusIO(int32_t pid, Kept& kept, Files& files, bool justOpened);
    void release(std::unordered_map<int32_t, Kept>::iterator it);
    std::optional<BSDInfo> infoFrom(int32_t pid, const Files& files) const;
    static std::optional<Usage> usageFrom(const Files& files);

    UniqueFd proc_;
    BootClock bootClock_;
    Date bootTime_ = 0;

    // An unchanged process's status (and an idle one's whole reading) is read again at least
    // every this many samples, so an owner change that left no trace in stat, or memory taken
    // from a sleeping process, shows within that many ticks.
    static constexpr int kStatusReuse = 9;

    bool keepsFiles_ = false; // only procfs ties a descriptor to one process
    bool ownsPIDs_ = false;   // this system's own /proc, whose pids a pidfd can name
    uint32_t euid_ = 0;
    std::unordered_map<int32_t, Kept> kept_;
    std::unordered_map<int32_t, LeftOut> leftOut_;
    size_t keptCount_ = 0; // descriptors of kept_ and leftOut_
    size_t keptBudget_ = 0;      // from the soft descriptor limit, taken again at every pass
    size_t keptCap_ = SIZE_MAX;  // lowered when an open ran out of descriptors
};

} // namespace quillmere
