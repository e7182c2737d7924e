#pragma once

#include <cstdint>
#include <vector>

#include "Models/DiskSnapshot.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/MountedVolumes.h"

// The machine's disk byte counters (every tick) and its mounted volumes (on a slower cadence).
// Stateless: the sampling engine keeps the previous counters and turns them into rates.
namespace quillmere::DiskCollector {

struct Counters {
    uint64_t read = 0;    // bytes read since boot
    uint64_t written = 0; // bytes written since boot

    bool operator==(const Counters&) const = default;
};

// Sums over the whole physical disks of /proc/diskstats; (0, 0) when there are none, absent when
// the file cannot be read.
std::optional<Counters> counters(const FsRoot& root = {});

// Volumes from the resources the system reports, root volume first, then by name in plain
// byte order. Volumes with no capacity or marked not browsable are left out.
std::vector<VolumeInfo> volumes(const std::vector<VolumeResources>& resources);

// The mounted volumes of the machine under root.
std::vector<VolumeInfo> volumes(const FsRoot& root = {}, const CapacityReader& reader = MountedVolumes::statfs);

} // namespace quillmere::DiskCollector
