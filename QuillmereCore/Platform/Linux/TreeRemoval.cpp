#include "Platform/Linux/TreeRemoval.h"

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"

namespace quillmere::TreeRemoval {

namespace {

void keepFirst(int& first, int error) {
    if (first == 0) first = error;
}

int removeIn(int dirfd, dev_t device, const char* name);

int contentsOf(int dirfd, dev_t device) {
    // A descriptor of our own for the listing, so the caller's keeps its position.
    const int listFd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return errno;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        const int error = errno;
        ::close(listFd);
        return error;
    }
    // Names first, then removal: unlinking while readdir runs may skip entries.
    std::vector<std::string> names;
    int first = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) keepFirst(first, errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names)
        if (const int error = removeIn(dirfd, device, name.c_str()); error != 0) keepFirst(first, error);
    return first;
}

int removeIn(int dirfd, dev_t device, const char* name) {
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name, 0) == 0 ? 0 : errno;
    // Another file system mounted here: its contents are not part of this folder.
    if (st.st_dev != device) return EXDEV;

    UniqueFd folder(::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        // An empty folder we may not read can still go.
        const int error = errno;
        return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 ? 0 : error;
    }
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0) return errno;
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) return ESTALE;
    int first = contentsOf(folder.get(), device);
    folder.reset();
    if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0) keepFirst(first, errno);
    return first;
}

} // namespace

int removeContents(int dirfd) {
    struct stat st {};
    if (::fstat(dirfd, &st) != 0) return errno;
    return contentsOf(dirfd, st.st_dev);
}

int removeAt(int dirfd, const char* name) {
    struct stat st {};
    if (::fstat(dirfd, &st) != 0) return errno;
    return removeIn(dirfd, st.st_dev, name);
}

} // namespace quillmere::TreeRemoval
