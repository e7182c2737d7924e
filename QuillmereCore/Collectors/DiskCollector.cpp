/*
 * Adds up the byte counters of the physical disks and turns the figures of mounted volumes into a
 * sorted list. The volumes overload that takes a root gets its input from MountedVolumes and
 * passes it to the other, which filters, limits and sorts.
 */
#include "Collectors/DiskCollector.h"

#include <algorithm>

#include "Platform/Linux/DiskStats.h"

namespace quillmere::DiskCollector {

namespace {

// "/mnt/data/" gives "data"; "/" and a path without a slash come back whole.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.rfind('/');
    if (slash == std::string::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

} // namespace

std::optional<Counters> counters(const FsRoot& root) {
    // /proc/diskstats counts in units of 512 bytes, whatever sector size the disk itself has.
    constexpr uint64_t kSector = 512;
    const auto entries = DiskStats::read(root);
    if (!entries) return std::nullopt;
    Counters sum;
    for (const auto& entry : *entries) {
        // I/O on a partition is also counted for its disk, so adding both would count it twice.
        if (!DiskStats::isPhysicalDisk(entry.name, root)) continue;
        sum.read += entry.sectorsRead * kSector;
        sum.written += entry.sectorsWritten * kSector;
    }
    return sum;
}

std::vector<VolumeInfo> volumes(const std::vector<VolumeResources>& resources) {
    std::vector<VolumeInfo> out;
    for (const auto& r : resources) {
        // Only an explicit false drops the volume; an unknown value keeps it.
        if (r.isBrowsable == false) continue;
        const uint64_t total = r.totalCapacity.value_or(0);
        if (total == 0) continue;
        const uint64_t important =
            static_cast<uint64_t>(std::max<int64_t>(0, r.availableCapacityForImportantUsage.value_or(0)));
        // The larger of the two free-space figures, negatives counting as 0 and total as the
        // ceiling: 30 and 45 of 100 give 45.
        const uint64_t available =
            r.availableCapacity
                ? std::min(total, std::max(static_cast<uint64_t>(std::max<int64_t>(0, *r.availableCapacity)), important))
                : std::min(total, important);
        out.push_back(VolumeInfo{.name = r.name.value_or(lastComponent(r.path)),
                                 .mountPoint = r.path,
                                 .fileSystem = r.formatDescription.value_or(""),
                                 .total = total,
                                 .available = available,
                                 .isInternal = r.isInternal.value_or(false),
                                 .isRoot = r.isRootFileSystem.value_or(r.path == "/"),
                                 .isEjectable = r.isEjectable.value_or(false),
                                 .usedSpace = r.usedCapacity});
    }
    std::stable_sort(out.begin(), out.end(), [](const VolumeInfo& a, const VolumeInfo& b) {
        // The root volume sorts first whatever its name; volumes with equal names keep their input
        // order.
        if (a.isRoot != b.isRoot) return a.isRoot;
        return a.name < b.name;
    });
    return out;
}

std::vector<VolumeInfo> volumes(const FsRoot& root, const CapacityReader& reader) {
    return volumes(MountedVolumes::list(root, reader));
}

} // namespace quillmere::DiskCollector
