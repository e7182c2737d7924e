#include "Platform/ProcessReader.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pwd.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "Platform/Linux/DescriptorLimit.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/PidFd.h"
#include "Platform/Linux/ProcPid.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/MachTime.h"
#include "Utilities/ByteUnits.h"

namespace quillmere {

namespace {

// "<pid>/<leaf>" relative to the /proc descriptor, built without allocating.
class PidPath {
public:
    PidPath(int32_t pid, std::string_view leaf) {
        auto [end, ec] = std::to_chars(text_, text_ + 16, pid);
        if (ec != std::errc()) end = text_;
        *end++ = '/';
        size_t n = std::min(leaf.size(), sizeof text_ - static_cast<size_t>(end - text_) - 1);
        std::memcpy(end, leaf.data(), n);
        end[n] = '\0';
    }
    const char* c_str() const { return text_; }

private:
    char text_[48];
};

UniqueFd openIn(int dirfd, const PidPath& path) {
    return UniqueFd(::openat(dirfd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

// One openat and one read: /proc files hand over their whole text in the first read when
// the buffer is large enough, and a longer one is parsed as far as it came.
long readOnce(int dirfd, const PidPath& path, char* buffer, size_t capacity) {
    const UniqueFd fd = openIn(dirfd, path);
    if (!fd) return -1;
    ssize_t n;
    do {
        n = ::read(fd.get(), buffer, capacity);
    } while (n < 0 && errno == EINTR);
    return n;
}

// A /proc file renders afresh when read from offset 0.
long readFromStart(const UniqueFd& fd, char* buffer, size_t capacity) {
    ssize_t n;
    do {
        n = ::pread(fd.get(), buffer, capacity, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool refused(int error) { return error == EACCES || error == EPERM; }
bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

bool isProcfs(int fd) {
    struct statfs info {};
    return fd >= 0 && ::fstatfs(fd, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// Descriptors the reader may keep, leaving the rest of the program a quarter of the limit.
size_t budgetFor(size_t softLimit) {
    const size_t reserve = std::max<size_t>(256, softLimit / 4);
    return softLimit > reserve ? softLimit - reserve : 0;
}

} // namespace

struct ProcessReader::Files {
    char stat[1024];
    long statLength = -1;
    char status[4096];
    long statusLength = -1;
    char io[512];
    long ioLength = -1;

    std::optional<ProcPid::Stat> parsedStat;
    std::optional<ProcPid::Status> parsedStatus;
    std::optional<ProcPid::IO> parsedIO;
    uint64_t inode = 0;
    std::optional<uint32_t> onlyOwner;

    // Another user's process while only one user's are sampled: nothing more of it is read.
    bool leftOut() const {
        return onlyOwner && !(parsedStatus && parsedStatus->uid == onlyOwner);
    }

    // Parses stat; false when status has nothing to add: a kernel thread runs as root and owns
    // no memory, and leaving its status unread spares a large share of a tick's reading.
    bool parseStat() {
        if (statLength > 0) parsedStat = ProcPid::parseStat({stat, static_cast<size_t>(statLength)});
        if (!parsedStat || !parsedStat->isKernelThread()) return true;
        parsedStatus = ProcPid::Status{.uid = 0};
        return false;
    }
    void parseStatus() {
        if (statusLength > 0) parsedStatus = ProcPid::parseStatus({status, static_cast<size_t>(statusLength)});
    }
    void parseIO() {
        if (ioLength > 0) parsedIO = ProcPid::parseIO({io, static_cast<size_t>(ioLength)});
    }
};

std::string ProcessReader::BSDInfo::stateLabel() const {
    switch (status) {
    case 1: return "Starting";
    case 2: return "Running";
    case 3: return "Sleeping";
    case 4: return "Stopped";
    case 5: return "Zombie";
    default: return "Unknown";
    }
}

ProcessReader::ProcessReader(const FsRoot& root, BootClock::Clocks clocks)
    : proc_(::open(root.join("/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      bootClock_(root, std::move(clocks)),
      bootTime_(bootClock_.instant().value_or(0)),
      keepsFiles_(isProcfs(proc_.get())),
      ownsPIDs_(keepsFiles_ && root.isLive()),
      euid_(::geteuid()),
      keptBudget_(keepsFiles_ ? budgetFor(DescriptorLimit::soft()) : 0) {}

void ProcessReader::updateBootTime() { bootTime_ = bootClock_.instant().value_or(0); }

std::vector<int32_t> ProcessReader::allPIDs() const {
    std::vector<int32_t> pids;
    if (!proc_) return pids;
    // A fresh descriptor per listing: a DIR stream keeps its position.
    const UniqueDir dir = UniqueDir::adopt(::openat(proc_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return pids;
    pids.reserve(512);
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] < '1' || name[0] > '9') continue;
        int32_t pid = 0;
        auto end = name + std::strlen(name);
        auto [ptr, ec] = std::from_chars(name, end, pid);
        if (ec == std::errc() && ptr == end && pid > 0) pids.push_back(pid);
    }
    return pids;
}

void ProcessReader::keepFilesOf(const std::vector<int32_t>& listed) {
    keptBudget_ = keepsFiles_ ? std::min(budgetFor(DescriptorLimit::soft()), keptCap_) : 0;
    if (kept_.empty() && leftOut_.empty()) return;
    std::vector<int32_t> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    for (auto it = kept_.begin(); it != kept_.end();) {
        auto next = std::next(it);
        if (!std::binary_search(sorted.begin(), sorted.end(), it->first)) release(it);
        it = next;
    }
    dropEndedLeftOut(sorted);
}

void ProcessReader::dropEndedLeftOut(const std::vector<int32_t>& sortedListed) {
    if (leftOut_.empty()) return;
    std::vector<int32_t> gone;
    // One poll for those whose end no sample asks: a pidfd turns readable when its process has
    // ended, and the pid may then name a process of the user's.
    std::vector<pollfd> watched;
    std::vector<int32_t> pids;
    for (const auto& [pid, entry] : leftOut_) {
        if (!std::binary_search(sortedListed.begin(), sortedListed.end(), pid)) {
            gone.push_back(pid);
        } else if (!entry.asked) {
            watched.push_back({.fd = entry.pidfd.get(), .events = POLLIN, .revents = 0});
            pids.push_back(pid);
        }
    }
    if (!watched.empty()) {
        int n;
        do {
            n = ::poll(watched.data(), watched.size(), 0);
        } while (n < 0 && errno == EINTR);
        for (size_t i = 0; i < pids.size(); ++i)
            if (n < 0 || watched[i].revents != 0) gone.push_back(pids[i]);
    }
    for (int32_t pid : gone) forget(leftOut_.find(pid));
}

void ProcessReader::forget(std::unordered_map<int32_t, LeftOut>::iterator it) {
    keptCount_ -= size_t{it->second.pidfd.valid()} + it->second.status.valid();
    leftOut_.erase(it);
}

void ProcessReader::leaveOut(int32_t pid, uint32_t uid) {
    auto it = kept_.find(pid);
    if (!ownsPIDs_ || it == kept_.end()) return;
    UniqueFd pidfd = PidFd::open(pid);
    char byte;
    // Its stat still reading after the pidfd was opened proves the pidfd is of the same process.
    if (!pidfd || readFromStart(it->second.stat, &byte, 1) <= 0) return;
    keptCount_ -= it->second.count();
    LeftOut entry{.pidfd = std::move(pidfd), .uid = uid, .samplesLeft = kStatusReuse};
    uint32_t owner = 0;
    entry.asked = PidFd::realUid(entry.pidfd, owner) == 0;
    if (!entry.asked) entry.status = std::move(it->second.status);
    kept_.erase(it);
    keptCount_ += size_t{1} + entry.status.valid();
    leftOut_.insert_or_assign(pid, std::move(entry));
}

bool ProcessReader::stillLeftOut(LeftOut& entry, uint32_t owner) {
    if (entry.uid == owner) return false;
    // Newer kernels tell the owner through the pidfd, without rendering a status text: asked on
    // every sample, an owner change shows at once and an ended process is noticed here.
    if (entry.asked) {
        uint32_t uid = 0;
        if (PidFd::realUid(entry.pidfd, uid) != 0) return false; // ended
        entry.uid = uid;
        return uid != owner;
    }
    if (--entry.samplesLeft > 0 || !entry.status) {
        if (entry.samplesLeft <= 0) entry.samplesLeft = kStatusReuse;
        return true;
    }
    char text[4096];
    const long n = readFromStart(entry.status, text, sizeof text);
    if (n <= 0) return false;
    const auto fromStatus = ProcPid::parseStatus({text, static_cast<size_t>(n)}).uid;
    if (!fromStatus || *fromStatus == owner) return false;
    entry.uid = *fromStatus;
    entry.samplesLeft = kStatusReuse;
    return true;
}

void ProcessReader::release(std::unordered_map<int32_t, Kept>::iterator it) {
    keptCount_ -= it->second.count();
    kept_.erase(it);
}

bool ProcessReader::readKept(int32_t pid, Files& files) {
    if (!proc_ || pid <= 0) return false;
    if (auto it = kept_.find(pid); it != kept_.end()) {
        const size_t before = it->second.count();
        if (readThrough(pid, it->second, files, false)) {
            keptCount_ = keptCount_ - before + it->second.count();
            return true;
        }
        // Opened for a process that has ended: the pid may name another process by now.
        release(it);
    }
    Kept opened;
    if (!openKept(pid, opened, !files.onlyOwner)) return readFiles(pid, files, true);
    if (!readThrough(pid, opened, files, true)) return false;
    keptCount_ += opened.count();
    kept_.emplace(pid, std::move(opened));
    return true;
}

bool ProcessReader::openKept(int32_t pid, Kept& kept, bool withIO) {
    if (keptCount_ + 4 > keptBudget_) return false;
    // The files are opened before any is read: a stat that then reads proves the process alive
    // after the last open, so no file can belong to a later holder of the pid. io waits for the
    // owner when only one user's processes are sampled.
    kept.ioTried = withIO;
    for (auto [fd, leaf] : {std::pair{&kept.stat, "stat"}, {&kept.status, "status"}, {&kept.io, "io"},
                            {&kept.schedstat, "schedstat"}}) {
        if (fd == &kept.io && !withIO) continue;
        *fd = openIn(proc_.get(), PidPath(pid, leaf));
        if (*fd) continue;
        if (outOfDescriptors(errno)) {
            keptCap_ = keptCount_;
            keptBudget_ = std::min(keptBudget_, keptCap_);
            return false;
        }
        if (fd == &kept.io) kept.ioRefused = refused(errno);
        else if (fd != &kept.schedstat) return false; // a kernel without scheduler statistics reads stat every time
    }
    // Opened last, so the same proof covers it. Only its number is kept: one more descriptor
    // per process is not worth it.
    if (ownsPIDs_) kept.inode = PidFd::inode(PidFd::open(pid));
    return true;
}

bool ProcessReader::Kept::idleSince(std::string_view schedstatText) const {
    return runLength > 0 && lastStat && lastStat->threads == 1 &&
           schedstatText == std::string_view(run.data(), runLength);
}

bool ProcessReader::readThrough(int32_t pid, Kept& kept, Files& files, bool justOpened) {
    files.inode = kept.inode;
    // schedstat before stat: a run after this read moves it for the next sample.
    char run[64];
    long runLength = -1;
    if (kept.schedstat) {
        runLength = readFromStart(kept.schedstat, run, sizeof run);
        if (runLength <= 0) return false;
        if (!justOpened && kept.reused < kStatusReuse && kept.idleSince({run, static_cast<size_t>(runLength)})) {
            files.parsedStat = kept.lastStat;
            files.parsedStatus = kept.lastStatus;
            files.parsedIO = kept.lastIO;
            ++kept.reused;
            return true;
        }
    }
    if (!readStatStatusIO(pid, kept, files, justOpened)) return false;
    kept.lastStat = files.parsedStat;
    kept.lastStatus = files.parsedStatus;
    kept.lastIO = files.parsedIO;
    // A run time of zero says the kernel keeps no scheduler statistics: nothing to go by.
    const bool trusted = runLength > 0 && static_cast<size_t>(runLength) <= kept.run.size() && run[0] != '0';
    kept.runLength = trusted ? static_cast<uint8_t>(runLength) : 0;
    if (trusted) std::memcpy(kept.run.data(), run, static_cast<size_t>(runLength));
    return true;
}

bool ProcessReader::readStatStatusIO(int32_t pid, Kept& kept, Files& files, bool justOpened) {
    files.statLength = readFromStart(kept.stat, files.stat, sizeof files.stat);
    if (files.statLength <= 0) return false;
    if (!files.parseStat()) {
        kept.status.reset();
        kept.reused = 0;
    } else if (files.parsedStat && kept.lastStat == files.parsedStat && kept.reused < kStatusReuse) {
        files.parsedStatus = kept.lastStatus;
        ++kept.reused;
    } else {
        files.statusLength = readFromStart(kept.status, files.status, sizeof files.status);
        if (files.statusLength <= 0) return false;
        files.parseStatus();
        kept.reused = 0;
    }
    if (!files.parsedStatus || !files.parsedStatus->uid) return true;
    const uint32_t uid = *files.parsedStatus->uid;
    if (files.leftOut()) {
        kept.io.reset(); // opened while it was the user's, or while everyone's were sampled
        return true;
    }

    if (justOpened && kept.ioRefused) kept.refusedUid = uid;
    if (!kept.io && !(justOpened && kept.ioTried) && (!kept.ioRefused || kept.refusedUid != uid || uid == euid_) &&
        keptCount_ + 1 <= keptBudget_) {
        kept.io = openIn(proc_.get(), PidPath(pid, "io"));
        if (!kept.io) {
            kept.ioRefused = refused(errno);
            kept.refusedUid = uid;
        } else if (readFromStart(kept.stat, files.stat, 1) <= 0) {
            return false; // ended before its io was opened: that io may be another process's
        }
    }
    if (kept.io) {
        files.ioLength = readFromStart(kept.io, files.io, sizeof files.io);
        if (files.ioLength < 0 && refused(errno)) {
            kept.io.reset();
            kept.ioRefused = true;
            kept.refusedUid = uid;
        }
        files.parseIO();
    }
    return true;
}

bool ProcessReader::readFiles(int32_t pid, Files& files, bool withIO) const {
    if (!proc_ || pid <= 0) return false;
    files.statLength = readOnce(proc_.get(), PidPath(pid, "stat"), files.stat, sizeof files.stat);
    if (files.statLength <= 0) return false;
    if (files.parseStat()) {
        files.statusLength = readOnce(proc_.get(), PidPath(pid, "status"), files.status, sizeof files.status);
        files.parseStatus();
    }
    if (withIO && !files.leftOut()) {
        files.ioLength = readOnce(proc_.get(), PidPath(pid, "io"), files.io, sizeof files.io);
        files.parseIO();
    }
    return true;
}

std::optional<ProcessReader::BSDInfo> ProcessReader::infoFrom(int32_t pid, const Files& files) const {
    const auto& stat = files.parsedStat;
    const auto& status = files.parsedStatus;
    if (!stat || !status || !status->uid) return std::nullopt;
    // stat's name is the same text as /proc/PID/comm, which saves a third file per process.
    return BSDInfo{.pid = pid,
                   .ppid = stat->ppid,
                   .uid = *status->uid,
                   .name = stat->comm,
                   .status = ProcPid::statusCode(stat->state),
                   .startTicks = stat->startTicks,
                   .startTime = bootTime_ + MachTime::seconds(stat->startTicks),
                   .inode = files.inode,
                   .isKernelThread = stat->isKernelThread()};
}

std::optional<ProcessReader::Usage> ProcessReader::usageFrom(const Files& files) {
    const auto& stat = files.parsedStat;
    const auto& status = files.parsedStatus;
    if (!stat || !status) return std::nullopt;
    // Kernel threads have no RssAnon line: they own no memory of their own.
    const uint64_t footprintKB = status->rssAnonKB.value_or(0) + status->rssShmemKB.value_or(0);
    return Usage{.cpuTicks = stat->utime + stat->stime,
                 .footprint = footprintKB * ByteUnits::KiB,
                 .disk = files.parsedIO,
                 .energyNJ = 0};
}

std::optional<ProcessReader::BSDInfo> ProcessReader::bsdInfo(int32_t pid) const {
    Files files;
    if (!readFiles(pid, files, false)) return std::nullopt;
    return infoFrom(pid, files);
}

std::optional<ProcessReader::Usage> ProcessReader::usage(int32_t pid) const {
    Files files;
    if (!readFiles(pid, files, true)) return std::nullopt;
    return usageFrom(files);
}

std::optional<ProcessReader::Sample> ProcessReader::sample(int32_t pid, std::optional<uint32_t> onlyOwner) {
    if (auto it = leftOut_.find(pid); it != leftOut_.end()) {
        if (onlyOwner && stillLeftOut(it->second, *onlyOwner)) return std::nullopt;
        forget(it);
    }
    Files files;
    files.onlyOwner = onlyOwner;
    if (!(keepsFiles_ ? readKept(pid, files) : readFiles(pid, files, true))) return std::nullopt;
    if (files.leftOut()) {
        if (keepsFiles_ && files.parsedStatus && files.parsedStatus->uid) leaveOut(pid, *files.parsedStatus->uid);
        return std::nullopt;
    }
    auto info = infoFrom(pid, files);
    auto usage = usageFrom(files);
    if (!info || !usage) return std::nullopt;
    return Sample{.info = std::move(*info), .usage = std::move(*usage), .threads = files.parsedStat->threads};
}

std::optional<int64_t> ProcessReader::threadCount(int32_t pid) const {
    if (!proc_ || pid <= 0) return std::nullopt;
    char buffer[1024];
    long n = readOnce(proc_.get(), PidPath(pid, "stat"), buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    auto stat = ProcPid::parseStat({buffer, static_cast<size_t>(n)});
    if (!stat) return std::nullopt;
    return stat->threads;
}

std::optional<ProcessReader::Executable> ProcessReader::executable(int32_t pid) const {
    if (!proc_ || pid <= 0) return std::nullopt;
    auto target = FileRead::linkAt(proc_.get(), PidPath(pid, "exe").c_str());
    if (!target || target->empty()) return std::nullopt;
    const bool namesNoFile = ProcPid::namesNoFile(*target);
    return Executable{.path = ProcPid::stripDeleted(std::move(*target)), .namesNoFile = namesNoFile};
}

std::optional<std::string> ProcessReader::path(int32_t pid) const {
    auto exe = executable(pid);
    if (!exe) return std::nullopt;
    return std::move(exe->path);
}

std::optional<std::vector<std::string>> ProcessReader::arguments(int32_t pid) const {
    if (!proc_ || pid <= 0) return std::nullopt;
    auto text = FileRead::fileAt(proc_.get(), PidPath(pid, "cmdline").c_str(), 1 << 20);
    if (!text) return std::nullopt;
    return ProcPid::splitCmdline(*text);
}

std::optional<std::string> ProcessReader::currentDirectory(int32_t pid) const {
    if (!proc_ || pid <= 0) return std::nullopt;
    auto target = FileRead::linkAt(proc_.get(), PidPath(pid, "cwd").c_str());
    if (!target || target->empty()) return std::nullopt;
    return ProcPid::stripDeleted(std::move(*target));
}

std::optional<std::string> ProcessReader::cgroup(int32_t pid) const {
    if (!proc_ || pid <= 0) return std::nullopt;
    char buffer[2048];
    long n = readOnce(proc_.get(), PidPath(pid, "cgroup"), buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    return ProcPid::cgroupPath({buffer, static_cast<size_t>(n)});
}

std::string ProcessReader::userName(uint32_t uid) {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024, '\0');
    while (true) {
        struct passwd pw {};
        struct passwd* result = nullptr;
        int rc = ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc == 0 && result && result->pw_name && result->pw_name[0] != '\0') return result->pw_name;
        return std::to_string(uid);
    }
}

} // namespace quillmere
