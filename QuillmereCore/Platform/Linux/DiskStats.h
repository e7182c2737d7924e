#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// One line of /proc/diskstats.
struct DiskStatsEntry {
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string name;
    uint64_t sectorsRead = 0;    // always 512-byte sectors, whatever the device's block size
    uint64_t sectorsWritten = 0;

    bool operator==(const DiskStatsEntry&) const = default;
};

namespace DiskStats {

std::vector<DiskStatsEntry> parse(std::string_view text);
// Absent when /proc/diskstats cannot be read.
std::optional<std::vector<DiskStatsEntry>> read(const FsRoot& root = {});

// Whether the entry is a whole physical disk: it has /sys/block/<name>/device. Partitions,
// loop, ram, zram, device-mapper and md devices have not, and counting them would count the
// same bytes twice.
bool isPhysicalDisk(const std::string& name, const FsRoot& root = {});

} // namespace DiskStats
} // namespace quillmere
