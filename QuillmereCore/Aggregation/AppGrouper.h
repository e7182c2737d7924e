#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillmere {

class DesktopEntries;

// Gives every process of one tick its application key:
//  - the absolute path of the application's .desktop file, when the process, or one of its first 16
//    ancestors, runs in an app's systemd unit or runs an executable a desktop entry starts;
//  - "system" for the system's own processes (kernel threads, system services, systemd's helpers);
//  - "exe:" + the executable's file name (or the process name when the executable is unreadable,
//    deleted or in memory), and "exe:" + name for the notable desktop-session processes.
namespace AppGrouper {

inline const std::string systemKey = "system";

struct Input {
    int32_t pid = 0;
    int32_t ppid = 0;
    int32_t responsiblePID = 0; // always the pid itself on Linux; kept for callers' symmetry
    std::string name;           // the kernel's process name (comm)
    std::optional<std::string> path;   // the executable, absent when unreadable
    // The name to go by when the executable names no file (deleted, or a memfd): used in place
    // of the path's file name.
    std::optional<std::string> programName;
    std::optional<std::string> cgroup; // the systemd cgroup path
    bool isKernelThread = false;

    bool operator==(const Input&) const = default;
};

// The desktop entry a process itself belongs to, or absent.
using EntryLookup = std::function<std::optional<std::string>(const Input&)>;

// Its cgroup's app unit first, else its executable.
EntryLookup desktopLookup(const DesktopEntries& entries);

// A key for every pid of the list (the first entry of a repeated pid counts) and no other pid.
std::unordered_map<int32_t, std::string> assign(const std::vector<Input>& inputs, const EntryLookup& ownEntry);
std::unordered_map<int32_t, std::string> assign(const std::vector<Input>& inputs, const DesktopEntries& entries);

// Process names that keep a key of their own instead of falling into "system".
const std::unordered_set<std::string>& notableSystemProcesses();
// An executable of systemd's or the distribution's private helpers. An absent path is not one by
// itself: other users' executables are unreadable too.
bool isSystemPath(const std::optional<std::string>& path);
// The root's init.scope or a system service's cgroup.
bool isSystemCgroup(const std::optional<std::string>& cgroup);

} // namespace AppGrouper
} // namespace quillmere
