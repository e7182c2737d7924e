#pragma once

#include <cstdint>

#include <sys/types.h>

#include "Platform/Linux/UniqueFd.h"

// Process descriptors: a pidfd names one process, never a later holder of its pid.
namespace quillmere::PidFd {

// Invalid (errno set) when the process is gone or the kernel has no pidfds (before 5.3).
UniqueFd open(pid_t pid);

// 0 or an errno value.
int sendSignal(const UniqueFd& pidfd, int signal);

// Whether the process has ended (a pidfd turns readable when it exits).
bool hasExited(const UniqueFd& pidfd);

// The pidfd's inode number where pidfds live in pidfs (kernel 6.9 on, 64-bit): one number per
// process for as long as the system runs, never handed to another process. 0 elsewhere: older
// kernels give every pidfd the same anonymous inode.
uint64_t inode(const UniqueFd& pidfd);

// The inode of the process holding `pid` now; 0 when it cannot be told.
uint64_t inodeOf(pid_t pid);

// The process's real uid, asked of the pidfd itself (kernel 6.13 on): 0 with `uid` set, ESRCH
// when the process has ended, another errno (ENOTTY) when the kernel cannot tell this way.
int realUid(const UniqueFd& pidfd, uint32_t& uid);

} // namespace quillmere::PidFd
