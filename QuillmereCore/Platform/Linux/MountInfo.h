#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

// One line of /proc/self/mountinfo, escapes (\040 \011 \012 \134) decoded.
struct MountEntry {
    int64_t mountID = 0;
    int64_t parentID = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string root;       // the mounted subtree of the source (not "/" for bind mounts)
    std::string mountPoint;
    std::string options;
    std::string fsType;
    std::string source;
    std::string superOptions;

    bool operator==(const MountEntry&) const = default;
};

namespace MountInfo {

std::vector<MountEntry> parse(std::string_view text);
// root.join("/proc/self/mountinfo"); empty when unreadable.
std::vector<MountEntry> read(const FsRoot& root = {});
// This process's mount table as last read, read again only once the kernel marks it changed (a
// mount, unmount or remount since): cheap enough to ask for every item a removal handles. A new
// table is a new object, never one changed in place. Its mounts, ids, types and sources are
// current; its mount points may not be, as renaming a folder above one is no change the kernel
// marks: where a path matters, read(). A process that enters another mount namespace (unshare,
// setns) after asking goes on seeing the first one's.
std::shared_ptr<const std::vector<MountEntry>> current();
std::string decodeEscapes(std::string_view text);
// How many times this process has read a mount table, by read(), current() or a Snapshot: what a
// test counts a piece of work's reads by.
uint64_t reads();

// This process's mount table read once for work that looks at it item after item (a removal of
// thousands): read afresh when made, so its mount points are where they are now, and read again
// only once the kernel marks a change since (a mount, unmount or remount), which update() asks for
// the cost of one poll. A folder renamed above a mount point is no change the kernel marks: work
// that renames one itself reads the table again. A child made by fork never asks it: the two share
// the kernel's mark, which the child would take.
class Snapshot {
public:
    Snapshot();

    const std::shared_ptr<const std::vector<MountEntry>>& table() const { return table_; }
    // Reads it again when the kernel marked a change since it was last read; whether it did.
    bool update();

private:
    void readNow();

    UniqueFd file_; // the table open since it was first read, which the kernel marks at each change
    std::shared_ptr<const std::vector<MountEntry>> table_;
};

// The innermost mount whose mount point is path or a folder above it; of equal mount points the
// later line wins, as it is mounted over the earlier one. Null when none holds the path.
const MountEntry* holding(const std::vector<MountEntry>& entries, const std::string& path);

// Network and FUSE file systems, where stat can hang the caller.
bool isNetworkOrFuse(std::string_view fsType);
// What a server or a driver of its own answers for, which may stop answering: the network and
// FUSE file systems above, and a disk served through FUSE (fuseblk: exFAT, NTFS) as well.
bool mayNotAnswer(std::string_view fsType);
// Kernel pseudo file systems that hold no user files.
bool isPseudo(std::string_view fsType);

} // namespace MountInfo
} // namespace quillmere
