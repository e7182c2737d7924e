#include "Platform/Linux/MountRoots.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include <linux/btrfs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/VolumeTraits.h"

namespace quillmere {

MountRoots::MountRoots(std::shared_ptr<const std::vector<MountEntry>> table) : table_(std::move(table)), given_(true) {}

bool MountRoots::at(int folderFd, const char* name, const struct statx& seen) {
    if (seen.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (seen.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // An older kernel: another file system is another volume whatever the table says.
    struct stat folder {};
    if (::fstat(folderFd, &folder) == 0 && folder.st_dev != deviceOf(seen)) return true;
    const auto real = FileRead::link("/proc/self/fd/" + std::to_string(folderFd));
    if (!real || !real->starts_with('/')) return false;
    const std::string path = (*real == "/" ? std::string() : *real) + "/" + name;
    const auto& mounts = *table();
    return std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& mount) { return mount.mountPoint == path; });
}

const std::shared_ptr<const std::vector<MountEntry>>& MountRoots::table() {
    if (!table_) table_ = std::make_shared<const std::vector<MountEntry>>(MountInfo::read());
    return table_;
}

void MountRoots::readAgain() {
    table_ = std::make_shared<const std::vector<MountEntry>>(MountInfo::read());
    given_ = true;
    holders_.reset();
    distant_.reset();
    distantById_.reset();
}

std::shared_ptr<const std::vector<MountEntry>> MountRoots::idTable() {
    // Where none is given, the kept table tells the ids without a read while nothing changes.
    return given_ ? table_ : MountInfo::current();
}

namespace {

bool isDistant(const MountEntry& mount) { return mount.mountPoint != "/" && MountInfo::mayNotAnswer(mount.fsType); }

// The mounts whose folders hold a volume that may not answer, by id: the mount each such volume is
// mounted on, past any mounted beneath it at the same place.
std::set<uint64_t> holdersOfDistant(const std::vector<MountEntry>& table) {
    std::map<int64_t, const MountEntry*> byId;
    for (const auto& mount : table) byId[mount.mountID] = &mount;
    std::set<uint64_t> holders;
    for (const auto& mount : table) {
        if (!isDistant(mount)) continue;
        int64_t holder = mount.parentID;
        for (auto at = byId.find(holder); at != byId.end() && at->second->mountPoint == mount.mountPoint &&
                                          at->second->mountID != at->second->parentID;
             at = byId.find(holder))
            holder = at->second->parentID;
        holders.insert(static_cast<uint64_t>(holder));
    }
    return holders;
}

} // namespace

bool MountRoots::anyDistant() {
    if (!holders_) holders_ = holdersOfDistant(*idTable());
    return !holders_->empty();
}

namespace {

// The mount the open folder is on, by the id the kernel gives without asking its volume; absent
// where it gives none.
std::optional<uint64_t> mountIdOf(int folderFd) {
    struct statx folder {};
    if (::statx(folderFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &folder) != 0 ||
        !(folder.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return folder.stx_mnt_id;
}

} // namespace

const std::vector<MountEntry>& MountRoots::distant() {
    if (!distant_) {
        // Where such a volume is mounted, as the table read shows it: a folder renamed above one
        // since moves it, which only a later read shows.
        distant_.emplace();
        for (const auto& mount : *table())
            if (isDistant(mount)) distant_->push_back(mount);
    }
    return *distant_;
}

bool MountRoots::holdsDistant(std::optional<uint64_t> mount) {
    // Nearly every folder is on a mount that holds none (a desktop keeps its FUSE helpers under
    // /run), told by the folder's mount id; where it is unknown, the folder's path tells.
    if (!anyDistant() || (mount && !holders_->contains(*mount))) return false;
    return !distant().empty();
}

std::optional<MountEntry> MountRoots::distantMountedAt(const std::string& point) {
    std::optional<MountEntry> found;
    for (const auto& mount : distant())
        if (mount.mountPoint == point) found = mount;
    return found;
}

std::optional<MountEntry> MountRoots::distantOn(uint64_t mount) {
    if (!distantById_) {
        distantById_.emplace();
        for (const auto& entry : *idTable())
            if (isDistant(entry)) distantById_->emplace(static_cast<uint64_t>(entry.mountID), entry);
    }
    const auto at = distantById_->find(mount);
    if (at == distantById_->end()) return std::nullopt;
    return at->second;
}

std::optional<std::string> MountRoots::prefixIfHolding(int folderFd) {
    if (!anyDistant() || !holdsDistant(mountIdOf(folderFd))) return std::nullopt;
    // The kernel's own name for the folder: reading it asks no file system.
    const auto real = FileRead::link("/proc/self/fd/" + std::to_string(folderFd));
    if (!real || !real->starts_with('/')) return std::nullopt;
    return *real == "/" ? *real : *real + "/";
}

std::vector<std::string> MountRoots::distantIn(int folderFd) {
    const auto prefix = prefixIfHolding(folderFd);
    if (!prefix) return {};
    std::vector<std::string> names;
    for (const auto& mount : distant()) {
        const std::string& point = mount.mountPoint;
        if (point.size() > prefix->size() && point.starts_with(*prefix) &&
            point.find('/', prefix->size()) == std::string::npos)
            if (std::string name = point.substr(prefix->size()); std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
    }
    return names;
}

std::optional<MountEntry> MountRoots::distantAt(int folderFd, std::string_view name) {
    const auto prefix = prefixIfHolding(folderFd);
    if (!prefix || name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    return distantMountedAt(*prefix + std::string(name));
}

std::optional<MountEntry> MountRoots::distantHolding(int folderFd) {
    if (!anyDistant()) return std::nullopt;
    const auto mount = mountIdOf(folderFd);
    return mount ? distantOn(*mount) : std::nullopt;
}

std::pair<std::optional<MountEntry>, std::optional<MountEntry>> MountRoots::distantAround(int folderFd,
                                                                                          const std::string& folder,
                                                                                          std::string_view name,
                                                                                          std::optional<uint64_t>* known) {
    if (!anyDistant()) return {};
    const auto mount = known && *known ? *known : mountIdOf(folderFd);
    if (known) *known = mount;
    std::optional<MountEntry> mounted;
    if (holdsDistant(mount)) mounted = distantMountedAt((folder == "/" ? std::string() : folder) + "/" + std::string(name));
    return {mount ? distantOn(*mount) : std::nullopt, std::move(mounted)};
}

bool MountRoots::anyBelow(int folderFd, std::string_view name) {
    const auto real = FileRead::link("/proc/self/fd/" + std::to_string(folderFd));
    if (!real || !real->starts_with('/')) return false;
    const std::string path = (*real == "/" ? std::string() : *real) + "/" + std::string(name);
    return !mountPointsBelow(path, *table()).empty();
}

bool VolumeReach::kept(const MountEntry& mount) const {
    return !allowed_ || makedev(mount.major, mount.minor) != *allowed_;
}

bool VolumeReach::mayEnter(int folderFd, const std::string& folder, std::string_view name, std::optional<uint64_t>* mount) {
    // A walk that fails for another reason later (a referral's EREMOTE) is not stopped here.
    stop_.reset();
    if (!roots_.anyDistant()) return true;
    const std::string at = (folder == "/" ? std::string() : folder) + "/" + std::string(name);
    const auto [holding, mounted] = roots_.distantAround(folderFd, folder, name, mount);
    // A walk that came up into such a volume (from a mount below it, through "..").
    if (holding && kept(*holding)) {
        stop_ = Stop{.mount = *holding, .at = at};
        return false;
    }
    if (mounted && kept(*mounted)) {
        stop_ = Stop{.mount = *mounted, .at = at};
        return false;
    }
    return true;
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

std::optional<std::vector<std::string>> subvolumesBelow(int folderFd) {
    if (!VolumeTraits::onBtrfs(folderFd)) return std::vector<std::string>{};
    // The subvolumes right below the one holding the folder, each with the folder it lies in; the
    // lookup answers only for those at or below our folder (EACCES for the others). Both are
    // open to a user without privileges.
    std::vector<std::string> below;
    bool unplaced = false; // a reference btrfs couldn't place, below the folder or not
    btrfs_ioctl_get_subvol_rootref_args refs{};
    for (;;) {
        const int listed = ::ioctl(folderFd, BTRFS_IOC_GET_SUBVOL_ROOTREF, &refs);
        if (listed != 0 && errno != EOVERFLOW) return std::nullopt;
        const bool more = listed != 0;
        for (unsigned i = 0; i < refs.num_items; ++i) {
            btrfs_ioctl_ino_lookup_user_args lookup{};
            lookup.dirid = refs.rootref[i].dirid;
            lookup.treeid = refs.rootref[i].treeid;
            if (::ioctl(folderFd, BTRFS_IOC_INO_LOOKUP_USER, &lookup) == 0) {
                lookup.path[sizeof lookup.path - 1] = '\0';
                lookup.name[sizeof lookup.name - 1] = '\0';
                below.push_back(std::string(lookup.path) + lookup.name);
            } else if (errno != EACCES && errno != ENOENT) {
                // One that fails keeps none of the others from being found (ENOENT: deleted since
                // it was listed).
                unplaced = true;
            }
        }
        // The call has moved its start past what it gave.
        if (!more) break;
    }
    // Any found keeps the folder where it is; with none found, one unplaced may be inside it.
    if (below.empty() && unplaced) return std::nullopt;
    return below;
}

} // namespace quillmere
