#include "Platform/Linux/MountRoots.h"

#include <algorithm>

#include <sys/stat.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ItemIdentity.h"

namespace quillmere {

bool MountRoots::at(int folderFd, const char* name, const struct statx& seen) {
    if (seen.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (seen.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // An older kernel: another file system is another volume whatever the table says.
    struct stat folder {};
    if (::fstat(folderFd, &folder) == 0 && folder.st_dev != deviceOf(seen)) return true;
    const auto real = FileRead::link("/proc/self/fd/" + std::to_string(folderFd));
    if (!real || !real->starts_with('/')) return false;
    const std::string path = (*real == "/" ? std::string() : *real) + "/" + name;
    const auto& mounts = table();
    return std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& mount) { return mount.mountPoint == path; });
}

const std::vector<MountEntry>& MountRoots::table() {
    if (!table_) table_ = MountInfo::read();
    return *table_;
}

std::vector<std::string> MountRoots::distantIn(int folderFd) {
    auto isDistant = [](const MountEntry& mount) {
        return mount.mountPoint != "/" && MountInfo::mayNotAnswer(mount.fsType);
    };
    if (!distant_) {
        distant_.emplace();
        // Whether such a volume is mounted at all changes only with a mount or an unmount, which
        // the kept table follows; where it is mounted changes with any folder renamed above it,
        // which only a fresh read shows.
        const auto kept = MountInfo::current();
        if (std::any_of(kept->begin(), kept->end(), isDistant))
            for (const auto& mount : table())
                if (isDistant(mount)) distant_->push_back(mount.mountPoint);
    }
    if (distant_->empty()) return {};
    // The kernel's own name for the folder: reading it asks no file system.
    const auto real = FileRead::link("/proc/self/fd/" + std::to_string(folderFd));
    if (!real || !real->starts_with('/')) return {};
    const std::string prefix = *real == "/" ? *real : *real + "/";
    std::vector<std::string> names;
    for (const auto& point : *distant_)
        if (point.size() > prefix.size() && point.starts_with(prefix) && point.find('/', prefix.size()) == std::string::npos)
            names.push_back(point.substr(prefix.size()));
    return names;
}

std::vector<std::string> mountPointsBelow(const std::string& path, const std::vector<MountEntry>& mounts) {
    const std::string prefix = path == "/" ? std::string("/") : path + "/";
    std::vector<std::string> below;
    for (const auto& mount : mounts)
        if (mount.mountPoint.size() > prefix.size() && mount.mountPoint.starts_with(prefix) &&
            std::find(below.begin(), below.end(), mount.mountPoint) == below.end())
            below.push_back(mount.mountPoint);
    return below;
}

} // namespace quillmere
