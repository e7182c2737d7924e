#pragma once

#include <optional>
#include <string_view>

#include "Collectors/CPUTicks.h"
#include "Platform/Linux/FsRoot.h"

// The only code that knows the per-processor lines of /proc/stat.
namespace quillmere::ProcStat {

// "cpuN" lines in file order (offline processors are not listed). user includes guest time,
// system = system + irq + softirq, idle = idle + iowait + steal. Absent without any "cpuN" line.
std::optional<CPUTicks> parseCPUTicks(std::string_view text);
std::optional<CPUTicks> readCPUTicks(const FsRoot& root = {});

} // namespace quillmere::ProcStat
