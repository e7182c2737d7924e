#pragma once

#include <functional>

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "support/Children.h"

namespace quillmere::test {

// The unprivileged user tests drop to: CI runs as root, which ignores file modes and reads every
// process's files.
inline constexpr uid_t kNobody = 65534;

// Runs body in a forked child (see inChild) as that user, when started as root; 90 when the drop
// failed. The child is made dumpable again, as a program started by that user is (changing
// credentials hides even its own /proc files).
inline int asOrdinaryUser(const std::function<int()>& body) {
    return inChild([&] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                                 ::setresuid(kNobody, kNobody, kNobody) != 0))
            return 90;
        ::prctl(PR_SET_DUMPABLE, 1);
        return body();
    });
}

} // namespace quillmere::test
