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
    if (!table_) table_ = MountInfo::read();
    const std::string path = (*real == "/" ? std::string() : *real) + "/" + name;
    return std::any_of(table_->begin(), table_->end(), [&](const MountEntry& mount) { return mount.mountPoint == path; });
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
