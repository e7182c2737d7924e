/*
 * Reads small files and link targets into memory with a size limit. file() and fileAt() accept
 * regular files only and share the readAll() loop with descriptor(), while intoBuffer() has its
 * own loop over the caller's memory. firstLine() builds on file(), and integer() on firstLine(),
 * so an absent result passes up through them.
 */
#include "Platform/Linux/FileRead.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"
#include "Utilities/TextNumbers.h"

namespace quillmere {

namespace {

std::optional<std::string> readAll(int fd, size_t maxBytes) {
    std::string out;
    char chunk[8192];
    while (out.size() < maxBytes) {
        // The limit cuts the text short and is no error: with maxBytes 10000, the first read asks
        // for 8192 bytes, and after a full one the next asks for 1808.
        ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            // What was read before the failure is discarded, so callers never take a partial file
            // for a whole one.
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
}

} // namespace

namespace FileRead {

std::optional<std::string> file(const std::string& path, size_t maxBytes, Links links) {
    return fileAt(AT_FDCWD, path.c_str(), maxBytes, links);
}

std::optional<std::string> fileAt(int dirfd, const char* relativePath, size_t maxBytes, Links links) {
    const bool follow = links == Links::follow;
    // Opening a FIFO waits for a writer and opening a device can act on it: look before opening,
    // and open without waiting in case the file changed in between.
    struct stat info {};
    if (::fstatat(dirfd, relativePath, &info, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    UniqueFd fd(::openat(dirfd, relativePath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW)));
    // fstat examines the file actually opened, which may differ from the one seen by name above.
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return readAll(fd.get(), maxBytes);
}

std::optional<std::string> descriptor(int fd, size_t maxBytes) { return readAll(fd, maxBytes); }

// Adds no terminating null, and a count equal to capacity does not tell whether more data
// followed.
long intoBuffer(int dirfd, const char* relativePath, char* buffer, size_t capacity) {
    UniqueFd fd(::openat(dirfd, relativePath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return -1;
    size_t total = 0;
    while (total < capacity) {
        ssize_t n = ::read(fd.get(), buffer + total, capacity - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return static_cast<long>(total);
}

std::optional<std::string> firstLine(const std::string& path) {
    auto text = file(path, 64 * 1024);
    if (!text) return std::nullopt;
    std::string_view view(*text);
    if (auto nl = view.find('\n'); nl != std::string_view::npos) view = view.substr(0, nl);
    return std::string(Text::trim(view));
}

std::optional<int64_t> integer(const std::string& path) {
    auto line = firstLine(path);
    if (!line) return std::nullopt;
    return Text::parseInt(*line);
}

std::optional<std::string> linkAt(int dirfd, const char* relativePath) {
    char buffer[4096];
    ssize_t n = ::readlinkat(dirfd, relativePath, buffer, sizeof buffer);
    // readlinkat cuts a long target without an error, so a completely filled buffer counts as
    // failure; 4095 bytes is the longest target returned.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

std::optional<std::string> link(const std::string& path) { return linkAt(AT_FDCWD, path.c_str()); }

} // namespace FileRead
} // namespace quillmere
