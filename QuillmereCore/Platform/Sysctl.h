#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"
#include "Utilities/Time.h"

// Kernel values by name. Linux keeps its tunables as files under /proc/sys ("kernel.pid_max"
// is /proc/sys/kernel/pid_max) and its running figures in /proc.
namespace quillmere::Sysctl {

// A tunable holding one integer; absent when the name is unsafe, the file unreadable or the
// text is not exactly one integer.
std::optional<int64_t> integer(std::string_view name, const FsRoot& root = {});
// A tunable's text without its trailing newline; absent when unreadable. Names are dotted
// words only: a name that could leave /proc/sys ("..", "/", empty parts) gives absent.
std::optional<std::string> string(std::string_view name, const FsRoot& root = {});

// Boot time from /proc/stat "btime" (whole seconds since the epoch).
std::optional<Date> bootTime(const FsRoot& root = {});

// Seconds since boot from /proc/uptime, for when the boot time is unknown.
std::optional<double> uptime(const FsRoot& root = {});

struct SwapUsage {
    uint64_t total = 0;
    uint64_t available = 0;
    uint64_t used = 0;

    bool operator==(const SwapUsage&) const = default;
};

// SwapTotal and SwapFree of /proc/meminfo, in bytes.
std::optional<SwapUsage> swapUsage(const FsRoot& root = {});

} // namespace quillmere::Sysctl
