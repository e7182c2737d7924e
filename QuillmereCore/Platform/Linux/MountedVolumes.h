#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/statvfs.h>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/MountInfo.h"

namespace quillmere {

namespace WorkApart {
class Child;
}

// What the system knows about one mounted volume; absent values were not reported.
struct VolumeResources {
    std::string path; // the mount point
    std::optional<std::string> name;
    std::optional<uint64_t> totalCapacity;
    std::optional<int64_t> availableCapacityForImportantUsage;
    std::optional<int64_t> availableCapacity;
    std::optional<uint64_t> usedCapacity; // df's Used: the blocks reserved for root are not counted
    std::optional<bool> isInternal;
    std::optional<bool> isRootFileSystem;
    std::optional<bool> isEjectable;
    std::optional<bool> isBrowsable;
    std::optional<std::string> formatDescription;

    bool operator==(const VolumeResources&) const = default;
};

// As df reports it: Size, Avail and Used. The blocks reserved for root (5 % of a stock ext4) are
// neither used nor available, so used + available may fall short of total.
struct FsCapacity {
    uint64_t total = 0;     // f_blocks × f_frsize
    uint64_t available = 0; // f_bavail × f_frsize: what an ordinary user may still write
    uint64_t used = 0;      // (f_blocks − f_bfree) × f_frsize

    bool operator==(const FsCapacity&) const = default;
};

// Measures the file system mounted at a path (statvfs by default; tests pass a stand-in).
using CapacityReader = std::function<std::optional<FsCapacity>(const std::string& path)>;

namespace MountedVolumes {

std::optional<FsCapacity> statfs(const std::string& path);
// The helper's work of measuring one (input: its "path"): total, available and used, as text.
inline constexpr const char* kMeasure = "measure";
std::string measure(const nlohmann::json& input, const WorkApart::Child& child);
// The arithmetic of statfs (f_frsize, else f_bsize, is the block unit; products saturate).
FsCapacity capacity(const struct statvfs& st);

// Disk file systems a person stores files on; pseudo, network and FUSE mounts are not volumes.
bool isVolumeType(std::string_view fsType);
// Mount points that belong to the system's plumbing (/boot, /snap, /var/snap, /var/lib, /run
// except /run/media) rather than to the user.
bool isHiddenMountPoint(std::string_view mountPoint);

// The mounts that are volumes, one per device (major:minor): a bind mount or a second mount
// of the same file system is the same volume, listed under its shortest mount point. Keeps
// mount-table order otherwise.
std::vector<MountEntry> select(const std::vector<MountEntry>& mounts);

// Resources of every selected mount under root: name from its label (else "Startup Disk" for
// "/", else the mount point's last part), capacity from reader (a mount it cannot measure is
// left out), format = the file-system type, ejectable from sysfs. A disk served through FUSE,
// whose driver may stop answering, is measured by statfs in a helper process (WorkApart): one that
// hasn't answered within `patience` seconds is left out too, and so is it while it rests, not
// asked again at every sample.
inline constexpr double kPatience = 2.0;
std::vector<VolumeResources> list(const FsRoot& root = {}, const CapacityReader& reader = statfs,
                                  double patience = kPatience);

} // namespace MountedVolumes
} // namespace quillmere
