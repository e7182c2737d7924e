#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Platform/Linux/MountInfo.h"

namespace quillmere {

// Tells whether what a look saw at an entry is the top of a mount: another volume, or a bind
// mount of a folder or a file, of the same disk too. The look's own mount-root attribute says so
// where the kernel keeps one (5.8 on); without it the mount table does, by the entry's real path.
// Never the device number alone: a bind mount of the same disk has the same one. A walk keeps one
// for its whole way: the table is read at most once, when first needed.
class MountRoots {
public:
    // Whether `seen`, a statx of the entry `name` of the open folder `folderFd`, is a mount's top.
    bool at(int folderFd, const char* name, const struct statx& seen);
    // The names in the open folder where a volume that may not answer (MountInfo::mayNotAnswer) is
    // mounted, by the mount table alone: a look at such an entry would ask that volume, so it is
    // never looked at. Empty for nearly every folder, and then found without a system call.
    std::vector<std::string> distantIn(int folderFd);

private:
    const std::vector<MountEntry>& table();

    std::optional<std::vector<MountEntry>> table_;
    std::optional<std::set<uint64_t>> holders_;        // ids of the mounts holding such a volume
    std::optional<std::vector<std::string>> distant_; // mount points of the volumes that may not answer
};

// The mount points below the folder at `path` (absolute, its links resolved) in the mount table,
// each once, in the table's order: what a move of the folder would carry along.
std::vector<std::string> mountPointsBelow(const std::string& path, const std::vector<MountEntry>& mounts);

} // namespace quillmere
