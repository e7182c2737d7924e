#pragma once

#include <cerrno>
#include <functional>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmere::test {

// The unprivileged user tests drop to: CI runs as root, which ignores file modes and reads every
// process's files.
inline constexpr uid_t kNobody = 65534;

// Runs body in a forked child as that user (when started as root) and returns its exit code:
// 0 for success, a test's own failure bits otherwise; 90 when the drop failed, 91 when the child
// did not exit normally, 92 when it could not be forked. The child is made dumpable again, as a
// program started by that user is (changing credentials hides even its own /proc files).
inline int asOrdinaryUser(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return 92;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                                 ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(90);
        ::prctl(PR_SET_DUMPABLE, 1);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

} // namespace quillmere::test
