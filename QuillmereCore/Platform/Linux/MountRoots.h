#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include "Platform/Linux/MountInfo.h"

namespace quillmere {

// Tells whether what a look saw at an entry is the top of a mount: another volume, or a bind
// mount of a folder or a file, of the same disk too. The look's own mount-root attribute says so
// where the kernel keeps one (5.8 on); without it the mount table does, by the entry's real path.
// Never the device number alone: a bind mount of the same disk has the same one. A walk keeps one
// for its whole way: the table is read at most once, when first needed, unless one is given.
class MountRoots {
public:
    MountRoots() = default;
    // Every look goes by `table`, one read of the mount table shared by a whole piece of work
    // (MountInfo::Snapshot), which reads nothing more.
    explicit MountRoots(std::shared_ptr<const std::vector<MountEntry>> table);

    // Whether `seen`, a statx of the entry `name` of the open folder `folderFd`, is a mount's top.
    bool at(int folderFd, const char* name, const struct statx& seen);
    // The names in the open folder where a volume that may not answer (MountInfo::mayNotAnswer) is
    // mounted, by the mount table alone: a look at such an entry would ask that volume, so it is
    // never looked at. Empty for nearly every folder, and then found without a system call.
    std::vector<std::string> distantIn(int folderFd);
    // The mount of such a volume at the entry `name` of the open folder, the one mounted last
    // where several are, by the mount table alone.
    std::optional<MountEntry> distantAt(int folderFd, std::string_view name);
    // The mount of such a volume that the open folder itself is on, by the mount id the kernel
    // gives without asking the volume; absent on any other.
    std::optional<MountEntry> distantHolding(int folderFd);
    // Both at once for a walk that knows the open folder's real path: the mount of such a volume
    // the folder is on, and the one mounted at its entry `name`. At most one look at the folder's
    // mount, none where `mount` holds its id already (else it is given the id looked up), and
    // none at its path.
    std::pair<std::optional<MountEntry>, std::optional<MountEntry>> distantAround(int folderFd, const std::string& folder,
                                                                                  std::string_view name,
                                                                                  std::optional<uint64_t>* mount = nullptr);
    // Whether any volume that may not answer is mounted at all: where none is, a walk asks nothing.
    bool anyDistant();
    // Whether the table has a mount point below the entry `name` of the open folder: what a rename
    // of that entry carries along, to a place the table no longer shows. Asked as the table was
    // read, so after the rename too.
    bool anyBelow(int folderFd, std::string_view name);

    // The table the looks go by.
    const std::shared_ptr<const std::vector<MountEntry>>& table();
    // Read again, for the looks after a rename of a folder holding a mount.
    void readAgain();

private:
    // The real path of the open folder with a slash after it, when it is on a mount holding such a
    // volume; absent on any other.
    std::optional<std::string> prefixIfHolding(int folderFd);
    // Whether folders on the mount of this id (unknown: any) may hold such a volume.
    bool holdsDistant(std::optional<uint64_t> mount);
    const std::vector<MountEntry>& distant();
    std::optional<MountEntry> distantMountedAt(const std::string& point);
    std::optional<MountEntry> distantOn(uint64_t mount);
    // The table the ids of mounts are taken from: the one given, else the kept one (MountInfo::current).
    std::shared_ptr<const std::vector<MountEntry>> idTable();

    std::shared_ptr<const std::vector<MountEntry>> table_;
    bool given_ = false;
    std::optional<std::set<uint64_t>> holders_;       // ids of the mounts holding such a volume
    std::optional<std::vector<MountEntry>> distant_; // the volumes that may not answer, as mounted now
    std::optional<std::map<uint64_t, MountEntry>> distantById_; // the same by mount id
};

// How far a look may go without waiting on a volume that may not answer (MountInfo::mayNotAnswer):
// a walk asks it before each step into an entry of a folder, and stops short of every such volume
// but the one it may ask (a helper's own, WorkApart), neither stepping onto its mount point nor
// into a folder on it. By the mount table and the mount a folder is on, which the kernel tells
// without asking the folder's volume; where no such volume is mounted, at no cost.
class VolumeReach {
public:
    VolumeReach() = default; // no such volume may be asked
    explicit VolumeReach(dev_t allowed) : allowed_(allowed) {}
    // Going by `table` alone, as MountRoots does given one; `allowed`, when given, is the one such
    // volume that may be asked.
    explicit VolumeReach(std::shared_ptr<const std::vector<MountEntry>> table, std::optional<dev_t> allowed = std::nullopt)
        : roots_(std::move(table)), allowed_(allowed) {}

    // Where a walk stopped: the volume it was kept out of, and the path it would have stepped onto.
    struct Stop {
        MountEntry mount;
        std::string at;

        bool operator==(const Stop&) const = default;
    };
    // Whether a walk may go from the open folder, whose real path is `folder`, into its entry `name`.
    // When not, stop() says where it stopped, until the next step asked about. `mount`, as for
    // MountRoots::distantAround: a walk that knows it stayed on one mount asks no more of it.
    bool mayEnter(int folderFd, const std::string& folder, std::string_view name,
                  std::optional<uint64_t>* mount = nullptr);
    const std::optional<Stop>& stop() const { return stop_; }
    bool anyDistant() { return roots_.anyDistant(); }
    // What its looks go by, for the other looks of the same work.
    MountRoots& roots() { return roots_; }

private:
    bool kept(const MountEntry& mount) const;

    MountRoots roots_;
    std::optional<dev_t> allowed_;
    std::optional<Stop> stop_;
};

// The mount points below the folder at `path` (absolute, its links resolved) in the mount table,
// each once, in the table's order: what a move of the folder would carry along.
std::vector<std::string> mountPointsBelow(const std::string& path, const std::vector<MountEntry>& mounts);

// The btrfs subvolumes inside the open folder (O_RDONLY), by their paths below it: volumes of
// their own that no mount table lists, which a move of the folder would carry along. Each one
// once, a subvolume nested in another only through it. Empty off btrfs. Absent when btrfs can't
// tell whether there is one: it lists none (a kernel before 4.18), or can't say where one is
// (a path too long for its answer) and finds no other. One behind a folder the user may not look
// into is not found: btrfs answers for it as for one elsewhere.
std::optional<std::vector<std::string>> subvolumesBelow(int folderFd);

} // namespace quillmere
