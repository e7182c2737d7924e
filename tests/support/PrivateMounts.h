#pragma once

#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/Children.h"

namespace quillmere::test {

// What withPrivateMounts answers when no mount namespace could be made (not root, or a sandbox).
inline constexpr int kNoPrivateMounts = 77;

// Runs body in a forked child with a mount namespace of its own, "/" made private first, so the
// bind mounts and volumes it makes never reach the machine and go when it ends.
inline int withPrivateMounts(const std::function<int()>& body) {
    return inChild([&] {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return kNoPrivateMounts;
        return body();
    });
}

// Why withPrivateMounts answered kNoPrivateMounts here, for the skip's message.
inline std::string noPrivateMountsReason() {
    if (::geteuid() != 0) return "mounting needs root";
    // In a chroot the root is a plain folder: it cannot be made private, and a mount made without
    // that could reach the machine's own namespace.
    const int status = inChild([] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ? 1 : 0;
    });
    if (status == 1) return "\"/\" is not a mount point here (a chroot), so no mount can be kept private";
    return "no mount namespace can be made here (a container without CAP_SYS_ADMIN)";
}

// A tmpfs volume at `folder`, in the calling child's namespace.
inline bool mountVolume(const std::string& folder, const char* options = "size=8m") {
    return ::mount("quillmere-test", folder.c_str(), "tmpfs", 0, options) == 0;
}

} // namespace quillmere::test
