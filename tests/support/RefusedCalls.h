#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace quillmere::test {

namespace refused {

#if defined(__x86_64__)
inline constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr uint32_t kArch = 0;
#endif

// Installs a filter for this process and the processes it starts from now on, whose first
// instructions leave every call of another architecture alone. Whether it took.
template <size_t N> bool install(const sock_filter (&rest)[N]) {
    if (kArch == 0) return false;
    sock_filter filter[3 + N] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    for (size_t i = 0; i < N; ++i) filter[3 + i] = rest[i];
    const sock_fprog program{.len = static_cast<unsigned short>(3 + N), .filter = filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

inline uint32_t refusal(int error) { return SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA); }

} // namespace refused

// Has the kernel answer every mknod and mknodat of this process, and of the processes it starts
// from now on, with `error`: as a FUSE volume whose daemon creates files but knows no mknod has
// them answered. For a forked child only, as it lasts as long as the process. Whether it took.
inline bool refuseMknod(int error = ENOSYS) {
    const sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef SYS_mknod
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_mknod, 2, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_mknodat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, refused::refusal(error)),
    };
    return refused::install(filter);
}

// The same for every ioctl of one request (its number, which takes 32 bits), as a kernel that
// knows no such request answers with ENOTTY.
inline bool refuseIoctl(uint32_t request, int error = ENOTTY) {
    // The request is the second argument; the low half of it, on the little-endian machines above.
    constexpr uint32_t kRequestLow = offsetof(seccomp_data, args) + sizeof(uint64_t);
    const sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kRequestLow),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, request, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, refused::refusal(error)),
    };
    return refused::install(filter);
}

} // namespace quillmere::test
