/*
 * Tries openat2 first and falls back to openat, remembering for the whole process when the kernel
 * lacks the newer call, so that later opens go straight to the fallback.
 */
#include "Platform/Linux/FolderOpen.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmere::FolderOpen {

int below(int anchor, const std::string& relative) {
    static std::atomic<bool> withoutOpenat2{false};
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (!withoutOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = flags;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, anchor, relative.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // Older kernels lack the call; some sandboxes refuse unknown calls with EPERM.
        if (errno != ENOSYS && errno != EPERM) return -1;
        // EPERM is not remembered: it may concern this one folder, so the next call tries openat2
        // again.
        if (errno == ENOSYS) withoutOpenat2.store(true, std::memory_order_relaxed);
    }
    return ::openat(anchor, relative.c_str(), flags);
}

} // namespace quillmere::FolderOpen
