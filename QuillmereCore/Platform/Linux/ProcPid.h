#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::ProcPid {

// The fields of /proc/PID/stat the process reader uses.
struct Stat {
    std::string comm;      // between the first "(" and the last ")"; ≤ 15 bytes, may hold spaces and ")"
    char state = '?';      // field 3
    int32_t ppid = 0;      // field 4
    uint32_t flags = 0;    // field 9 (PF_* bits)
    uint64_t minflt = 0;   // field 10
    uint64_t majflt = 0;   // field 12
    uint64_t utime = 0;    // field 14, clock ticks
    uint64_t stime = 0;    // field 15, clock ticks
    int64_t threads = 0;   // field 20
    uint64_t startTicks = 0; // field 22, clock ticks after boot
    uint64_t vsize = 0;    // field 23, bytes (0 when the line stops short of it)
    uint64_t rss = 0;      // field 24, pages

    bool operator==(const Stat&) const = default;

    bool isKernelThread() const { return (flags & 0x00200000u) != 0; } // PF_KTHREAD
};

// The lines of /proc/PID/status the process reader uses.
struct Status {
    std::optional<uint32_t> uid;        // "Uid:" first field (real uid)
    std::optional<uint64_t> rssAnonKB;  // "RssAnon:", kB; absent for kernel threads
    std::optional<uint64_t> rssShmemKB; // "RssShmem:", kB

    bool operator==(const Status&) const = default;
};

struct IO {
    uint64_t readBytes = 0;  // "read_bytes:": bytes fetched from storage
    uint64_t writeBytes = 0; // "write_bytes:": bytes sent to storage

    bool operator==(const IO&) const = default;
};

std::optional<Stat> parseStat(std::string_view text);
Status parseStatus(std::string_view text);
std::optional<IO> parseIO(std::string_view text);
// NUL-separated arguments: one trailing NUL dropped, an empty file gives an empty list.
std::vector<std::string> splitCmdline(std::string_view text);
// The cgroup v2 path (the "0::" line), else the v1 "name=systemd" hierarchy's path.
std::optional<std::string> cgroupPath(std::string_view text);
// Kernel state letter → the status code of the process table: 2 running, 3 sleeping, 4 stopped,
// 5 zombie, 0 unknown. Nothing maps to 1 ("being created"); Linux never shows that state.
uint32_t statusCode(char state);
// readlink of exe and cwd appends " (deleted)" when the file is gone; the path is still the best name.
std::string stripDeleted(std::string path);
// An exe link that names no file a program could be called by: a deleted file, or a program run
// from memory (a memfd, "/memfd:NAME (deleted)").
bool namesNoFile(std::string_view link);

} // namespace quillmere::ProcPid
