#include "Platform/Linux/VolumeTraits.h"

#include <cstring>

namespace quillmere::VolumeTraits {

bool inodeNumbersLast(const struct statfs& fs) {
    constexpr decltype(fs.f_type) kFuse = 0x65735546, kMsdos = 0x4d44, kExfat = 0x2011BAB0, kVboxsf = 0x786f4256;
    return fs.f_type != kFuse && fs.f_type != kMsdos && fs.f_type != kExfat && fs.f_type != kVboxsf;
}

bool inodeNumbersLast(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) != 0 || inodeNumbersLast(fs);
}

uint64_t fileSystemId(const struct statfs& fs) {
    uint64_t id = 0;
    static_assert(sizeof(fs.f_fsid) == sizeof(id));
    std::memcpy(&id, &fs.f_fsid, sizeof(id));
    return id;
}

} // namespace quillmere::VolumeTraits
