#include "Platform/Linux/ModifiedTime.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/vfs.h>

namespace quillmere::ModifiedTime {

bool mayRedate(int fd) {
    constexpr decltype(statfs::f_type) kFuse = 0x65735546;
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == kFuse;
}

int putBack(int dirfd, const char* name, const struct statx& before) {
    if ((before.stx_mask & (STATX_ATIME | STATX_MTIME)) != (STATX_ATIME | STATX_MTIME)) return EINVAL;
    const struct timespec times[2] = {{.tv_sec = before.stx_atime.tv_sec, .tv_nsec = before.stx_atime.tv_nsec},
                                      {.tv_sec = before.stx_mtime.tv_sec, .tv_nsec = before.stx_mtime.tv_nsec}};
    return ::utimensat(dirfd, name, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

} // namespace quillmere::ModifiedTime
