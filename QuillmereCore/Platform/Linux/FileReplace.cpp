#include "Platform/Linux/FileReplace.h"

#include <cerrno>
#include <climits>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/ParentFolder.h"
#include "Platform/Linux/UniqueFd.h"

namespace quillmere::FileReplace {

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO; // no progress and no reason: not worth waiting on
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

namespace {

// ".<name>.<6 random letters>": hidden beside the name, the name cut at a character's start when
// the whole would not fit in a folder entry.
std::string temporaryName(const std::string& name) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    size_t keep = std::min<size_t>(name.size(), NAME_MAX - 8);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    std::string out = "." + name.substr(0, keep) + ".";
    std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
    for (int i = 0; i < 6; ++i) out += kLetters[pick(random)];
    return out;
}

} // namespace

int write(const std::string& path, std::string_view bytes, Access access) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return EISDIR;
    // The temporary file and the rename both work in this one folder, even if a link on the way
    // is changed meanwhile.
    const UniqueFd folder(::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return errno;

    struct stat before {};
    const bool exists = ::fstatat(folder.get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(before.st_mode)) return EISDIR;
    const bool regular = exists && S_ISREG(before.st_mode);
    if (regular && access == Access::asBefore && ::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;

    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        temporary = temporaryName(name);
        // The umask (and the folder's default ACL) apply to a new file's 0666, as for any program's.
        fd = UniqueFd(::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               access == Access::owner ? 0600 : 0666));
        if (!fd && errno != EEXIST) return errno;
    }
    if (!fd) return EEXIST;

    int error = 0;
    if (access == Access::owner) {
        if (::fchmod(fd.get(), 0600) != 0) error = errno;
    } else if (regular) {
        // Best effort: a FAT stick has no permissions to keep.
        ::fchmod(fd.get(), before.st_mode & 0777);
    }
    if (error == 0) error = writeAll(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    // A full disk may show only here, when delayed writes are flushed.
    if (::close(fd.release()) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return error;
    }
    ::fsync(folder.get());
    return 0;
}

} // namespace quillmere::FileReplace
