#include "Platform/Linux/UniqueFd.h"

#include <unistd.h>

namespace quillmere {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

void UniqueDir::reset(DIR* dir) {
    if (dir_) ::closedir(dir_);
    dir_ = dir;
}

} // namespace quillmere
