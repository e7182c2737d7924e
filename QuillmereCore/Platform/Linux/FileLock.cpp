#include "Platform/Linux/FileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillmere {

namespace {

int lockWithRetry(int fd, int operation) {
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

} // namespace

FileLock FileLock::wait(const std::string& path, int& error) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        error = errno;
        return {};
    }
    if (const int failed = lockWithRetry(fd.get(), LOCK_EX); failed != 0) {
        error = failed;
        return {};
    }
    return FileLock(std::move(fd));
}

FileLock FileLock::tryFolder(const std::string& folder, int& error) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = errno;
        return {};
    }
    const int failed = lockWithRetry(fd.get(), LOCK_EX | LOCK_NB);
    if (failed == EWOULDBLOCK) {
        error = failed;
        return {};
    }
    // Some file systems (a few network ones) keep no such locks: nothing to guard with, and
    // nothing to refuse over.
    return FileLock(std::move(fd));
}

} // namespace quillmere
