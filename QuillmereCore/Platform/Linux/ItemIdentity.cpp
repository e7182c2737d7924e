#include "Platform/Linux/ItemIdentity.h"

#include <cerrno>

#include <sys/sysmacros.h>

#include "Platform/Linux/ParentFolder.h"
#include "Platform/Linux/PathWalk.h"

namespace quillmere {

namespace {

ItemIdentity::Type typeOf(unsigned mode) {
    return S_ISDIR(mode) ? ItemIdentity::Type::folder : S_ISLNK(mode) ? ItemIdentity::Type::link : ItemIdentity::Type::file;
}

FileTime timeOf(const struct statx_timestamp& t) { return {.seconds = t.tv_sec, .nanoseconds = t.tv_nsec}; }

} // namespace

bool ItemIdentity::matches(const ItemIdentity& now, unsigned leeway) const {
    if (now.type != type) return false;
    if (inode && !(leeway & inodeNumber) && now.inode != inode) return false;
    if (born && now.born && *born != *now.born) return false;
    if (type == Type::folder) return true;
    if (size && now.size != size) return false;
    return !modified || (leeway & modifiedTime) || now.modified == modified;
}

ItemIdentity ItemIdentity::of(const struct statx& st) {
    ItemIdentity out{.type = typeOf(st.stx_mode)};
    if (st.stx_mask & STATX_INO)
        out.inode = Inode{.device = static_cast<uint64_t>(deviceOf(st)), .number = st.stx_ino};
    if (st.stx_mask & STATX_BTIME) out.born = timeOf(st.stx_btime);
    if (out.type != Type::folder) {
        if (st.stx_mask & STATX_SIZE) out.size = st.stx_size;
        if (st.stx_mask & STATX_MTIME) out.modified = timeOf(st.stx_mtime);
    }
    return out;
}

ItemIdentity ItemIdentity::of(const struct stat& st) {
    ItemIdentity out{.type = typeOf(st.st_mode),
                     .inode = Inode{.device = static_cast<uint64_t>(st.st_dev), .number = st.st_ino}};
    if (out.type != Type::folder) {
        out.size = static_cast<uint64_t>(st.st_size);
        out.modified = FileTime{.seconds = st.st_mtim.tv_sec, .nanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec)};
    }
    return out;
}

std::optional<ItemIdentity> ItemIdentity::at(int dirfd, const char* name) {
    struct statx st {};
    if (const int error = lookAt(dirfd, name, st); error != 0) {
        errno = error;
        return std::nullopt;
    }
    return of(st);
}

std::optional<ItemIdentity> ItemIdentity::at(const std::string& path) {
    if (auto seen = at(AT_FDCWD, path.c_str()); seen || errno != ENAMETOOLONG) return seen;
    // Too long for the kernel in one call: through its parent, opened a component at a time.
    const auto parent = PathWalk::openFolder(parentFolder(path), O_PATH);
    if (!parent) return std::nullopt;
    return at(parent->fd.get(), nameInFolder(path).c_str());
}

int lookAt(int dirfd, const char* name, struct statx& st, unsigned mask) {
    // An empty name is the descriptor's own item.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    return ::statx(dirfd, name, flags, mask, &st) == 0 ? 0 : errno;
}

dev_t deviceOf(const struct statx& st) { return makedev(st.stx_dev_major, st.stx_dev_minor); }

} // namespace quillmere
