/*
 * Lists a folder's direct entries with their properties, skipping names that start with a dot.
 * top() walks the folder and calls propertiesAt() for each name relative to the open descriptor,
 * so every lookup stays in the same folder even if its path is renamed meanwhile.
 */
#include "Platform/Linux/FolderListing.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

namespace {

Date toDate(const statx_timestamp& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

std::optional<ItemProperties> FolderListing::propertiesAt(int dirfd, const char* name) {
    struct statx sx {};
    if (const int error = lookAt(dirfd, name, sx, ItemIdentity::kMask | STATX_BLOCKS); error != 0) {
        errno = error;
        return std::nullopt;
    }
    ItemProperties p{.identity = ItemIdentity::of(sx)};
    // stx_mask tells which fields were really filled in; the others keep their defaults instead of
    // taking meaningless zeros.
    if (sx.stx_mask & STATX_TYPE) {
        p.isDirectory = S_ISDIR(sx.stx_mode);
        p.isSymlink = S_ISLNK(sx.stx_mode);
        p.isRegular = S_ISREG(sx.stx_mode);
    }
    // stx_blocks counts 512-byte units whatever the file system's block size: 8 blocks are 4096
    // bytes.
    if (sx.stx_mask & STATX_BLOCKS) p.allocatedBytes = static_cast<uint64_t>(sx.stx_blocks) * 512;
    if (sx.stx_mask & STATX_MTIME) p.modified = toDate(sx.stx_mtime);
    // Many file systems (and older kernels) keep no birth time; then there is no creation date.
    if (sx.stx_mask & STATX_BTIME) p.created = toDate(sx.stx_btime);
    return p;
}

std::optional<std::vector<ListedItem>> FolderListing::top(const std::string& folder, int& error) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = errno;
        return std::nullopt;
    }
    const UniqueDir dir = UniqueDir::adopt(::dup(fd.get()));
    if (!dir) {
        error = errno;
        return std::nullopt;
    }
    std::vector<ListedItem> items;
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared each round because propertiesAt() may have set it.
        errno = 0;
        dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                error = errno;
                return std::nullopt;
            }
            break;
        }
        if (entry->d_name[0] == '.') continue;
        // An entry whose lookup fails, perhaps because it was just deleted, is still listed, with
        // absent properties.
        items.push_back(ListedItem{.name = entry->d_name, .properties = propertiesAt(fd.get(), entry->d_name)});
    }
    return items;
}

std::optional<std::vector<ListedItem>> FolderListing::top(const std::string& folder) {
    int error = 0;
    return top(folder, error);
}

} // namespace quillmere
