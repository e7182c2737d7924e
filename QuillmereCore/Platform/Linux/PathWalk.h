#pragma once

#include <optional>
#include <string>

#include <sys/stat.h>

#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/UniqueFd.h"

// Absolute paths of any length. The kernel takes at most PATH_MAX bytes in one call, while a tree
// may go deeper than that; these walk a path one component at a time from "/" with openat and
// follow its links themselves, as the kernel would.
namespace quillmere::PathWalk {

struct Folder {
    UniqueFd fd;
    std::string real; // the path it was reached by, every link resolved
};

// The folder at the path, every link on the way followed, the last one too; `flags` are those of
// the final open (O_RDONLY, O_PATH). Absent with errno set when it cannot be reached.
std::optional<Folder> openFolder(const std::string& path, int flags = 0);
// The same, never going where `reach` keeps it out of (a volume that may not answer): absent with
// errno EREMOTE there, reach->stop() saying where.
std::optional<Folder> openFolder(const std::string& path, int flags, VolumeReach* reach);

// realpath for any length: what the path leads to, every link resolved. Absent with errno set
// when it cannot be reached. Where `reach` keeps the walk out of a volume, the path as far as it
// went with the rest as written (standardized), reach->stop() saying where it stopped.
std::optional<std::string> real(const std::string& path, VolumeReach* reach = nullptr);

// lstat for any length: 0 or an errno. The kernel is asked first; only a path too long for it
// is walked.
int lstat(const std::string& path, struct stat& st);

// open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC) for any length, walked only when too long for
// the kernel: the descriptor, or -1 with errno set.
int openForReading(const std::string& path);

} // namespace quillmere::PathWalk
