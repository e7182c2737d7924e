/*
 * Tells where a rename may change times, and restores those a statx saw earlier.
 */
#include "Platform/Linux/ModifiedTime.h"

#include "Platform/Linux/VolumeTraits.h"

#include <cerrno>

#include <fcntl.h>

namespace quillmere::ModifiedTime {

bool mayRedate(int fd) { return VolumeTraits::onFuse(fd); }

int putBack(int dirfd, const char* name, const struct statx& before) {
    // statx marks in stx_mask what it filled in; without this check, a time it left at zero would
    // be written as 1970.
    if ((before.stx_mask & (STATX_ATIME | STATX_MTIME)) != (STATX_ATIME | STATX_MTIME)) return EINVAL;
    const struct timespec times[2] = {{.tv_sec = before.stx_atime.tv_sec, .tv_nsec = before.stx_atime.tv_nsec},
                                      {.tv_sec = before.stx_mtime.tv_sec, .tv_nsec = before.stx_mtime.tv_nsec}};
    return ::utimensat(dirfd, name, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

} // namespace quillmere::ModifiedTime
