/*
 * Swaps or drops an owned descriptor or directory stream, closing the old one first.
 */
#include "Platform/Linux/UniqueFd.h"

#include <cerrno>

#include <unistd.h>

namespace quillmere {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

UniqueDir UniqueDir::adopt(int fd) {
    if (fd < 0) return {};
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // close may overwrite errno, so fdopendir's error is put back afterwards.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return UniqueDir(dir);
}

void UniqueDir::reset(DIR* dir) {
    if (dir_) ::closedir(dir_);
    dir_ = dir;
}

} // namespace quillmere
