#pragma once

#include <string>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

// An exclusive flock(2), held until the object goes. The kernel lets go of it when the process
// ends however it ends, so a crash or a kill never leaves one behind.
class FileLock {
public:
    FileLock() = default;

    // Waits for the lock of the lock file at `path`, made (0600) when missing. Not held, with
    // `error` set, when the file cannot be made or locked.
    static FileLock wait(const std::string& path, int& error);
    // The lock of a folder itself, without waiting: not held, with `error` EWOULDBLOCK, while
    // another holds it. A file system that keeps no such locks gives one that guards nothing,
    // so callers are never stopped by it.
    static FileLock tryFolder(const std::string& folder, int& error);

    bool held() const { return fd_.valid(); }

private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

} // namespace quillmere
