#include "Platform/ProcessReader.h"

#include <charconv>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "Platform/Linux/ProcPid.h"
#include "Platform/MachTime.h"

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

// One openat and one read: /proc files hand over their whole text in the first read when
// the buffer is large enough, and a longer one is parsed as far as it came.
long readOnce(int dirfd, const PidPath& path, char* buffer, size_t capacity) {
    UniqueFd fd(::openat(dirfd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return -1;
    ssize_t n;
    do {
        n = ::read(fd.get(), buffer, capacity);
    } while (n < 0 && errno == EINTR);
    return n;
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

    void parse() {
        if (statLength > 0) parsedStat = ProcPid::parseStat({stat, static_cast<size_t>(statLength)});
        if (statusLength > 0) parsedStatus = ProcPid::parseStatus({status, static_cast<size_t>(statusLength)});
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
      bootTime_(bootClock_.instant().value_or(0)) {}

void ProcessReader::updateBootTime() { bootTime_ = bootClock_.instant().value_or(0); }

std::vector<int32_t> ProcessReader::allPIDs() const {
    std::vector<int32_t> pids;
    if (!proc_) return pids;
    // A fresh descriptor per listing: a DIR stream keeps its position.
    int fd = ::openat(proc_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return pids;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return pids;
    }
    pids.reserve(512);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] < '1' || name[0] > '9') continue;
        int32_t pid = 0;
        auto end = name + std::strlen(name);
        auto [ptr, ec] = std::from_chars(name, end, pid);
        if (ec == std::errc() && ptr == end && pid > 0) pids.push_back(pid);
    }
    ::closedir(dir);
    return pids;
}

bool ProcessReader::readFiles(int32_t pid, Files& files, bool withIO) const {
    if (!proc_ || pid <= 0) return false;
    files.statLength = readOnce(proc_.get(), PidPath(pid, "stat"), files.stat, sizeof files.stat);
    if (files.statLength <= 0) return false;
    files.statusLength = readOnce(proc_.get(), PidPath(pid, "status"), files.status, sizeof files.status);
    if (withIO) files.ioLength = readOnce(proc_.get(), PidPath(pid, "io"), files.io, sizeof files.io);
    files.parse();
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
                   .isKernelThread = stat->isKernelThread()};
}

std::optional<ProcessReader::Usage> ProcessReader::usageFrom(const Files& files) {
    const auto& stat = files.parsedStat;
    const auto& status = files.parsedStatus;
    if (!stat || !status) return std::nullopt;
    // Kernel threads have no RssAnon line: they own no memory of their own.
    const uint64_t footprintKB = status->rssAnonKB.value_or(0) + status->rssShmemKB.value_or(0);
    return Usage{.cpuTicks = stat->utime + stat->stime,
                 .footprint = footprintKB * 1024,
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

std::optional<ProcessReader::Sample> ProcessReader::sample(int32_t pid) const {
    Files files;
    if (!readFiles(pid, files, true)) return std::nullopt;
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

std::optional<std::string> ProcessReader::path(int32_t pid) const {
    if (!proc_ || pid <= 0) return std::nullopt;
    auto target = FileRead::linkAt(proc_.get(), PidPath(pid, "exe").c_str());
    if (!target || target->empty()) return std::nullopt;
    return ProcPid::stripDeleted(std::move(*target));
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
