#include "Platform/Linux/PidFd.h"

#include <cerrno>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quillmere::PidFd {

namespace {

// linux/magic.h of older kernel headers lacks it.
constexpr decltype(statfs::f_type) kPidFsMagic = 0x50494446;

// linux/pidfd.h of 6.13 (Debian 12's headers are older): the first version of the reply, which
// later kernels still accept.
struct PidfdInfo {
    uint64_t mask;
    uint64_t cgroupid;
    uint32_t pid, tgid, ppid, ruid, rgid, euid, egid, suid, sgid, fsuid, fsgid;
    uint32_t spare0[1];
};
static_assert(sizeof(PidfdInfo) == 64);
constexpr unsigned long kPidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);
constexpr uint64_t kPidfdInfoCreds = 1u << 1;

} // namespace

UniqueFd open(pid_t pid) {
#ifdef SYS_pidfd_open
    // Called directly: glibc 2.36 declares the wrapper without C linkage for C++. The descriptor
    // is close-on-exec by default.
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    errno = ENOSYS;
    return UniqueFd();
#endif
}

int sendSignal(const UniqueFd& pidfd, int signal) {
    if (::syscall(SYS_pidfd_send_signal, pidfd.get(), signal, nullptr, 0) == 0) return 0;
    return errno;
}

bool hasExited(const UniqueFd& pidfd) {
    pollfd entry{.fd = pidfd.get(), .events = POLLIN, .revents = 0};
    int n;
    do {
        n = ::poll(&entry, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (entry.revents & (POLLIN | POLLHUP)) != 0;
}

uint64_t inode(const UniqueFd& pidfd) {
    // A 32-bit kernel numbers pidfs inodes in 32 bits and may reuse them.
    if constexpr (sizeof(long) < 8) return 0;
    struct statfs fs {};
    struct stat st {};
    if (!pidfd || ::fstatfs(pidfd.get(), &fs) != 0 || fs.f_type != kPidFsMagic) return 0;
    if (::fstat(pidfd.get(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_ino);
}

uint64_t inodeOf(pid_t pid) { return pid > 0 ? inode(open(pid)) : 0; }

int realUid(const UniqueFd& pidfd, uint32_t& uid) {
    PidfdInfo info{};
    info.mask = kPidfdInfoCreds;
    if (::ioctl(pidfd.get(), kPidfdGetInfo, &info) != 0) return errno;
    if ((info.mask & kPidfdInfoCreds) == 0) return ENOTTY;
    uid = info.ruid;
    return 0;
}

} // namespace quillmere::PidFd
