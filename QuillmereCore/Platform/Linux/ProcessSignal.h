#pragma once

#include <cstdint>
#include <string>

namespace quillmere::ProcessSignal {

// Who a process was when it was sampled: a pid alone may have been handed to another process since.
struct Identity {
    int32_t pid = 0;
    uint64_t startTicks = 0; // /proc/PID/stat field 22
    uint32_t uid = 0;        // real uid
    // The process's pidfd inode (PidFd::inode): unlike the start tick, it tells apart two
    // processes that got the same pid within one clock tick. 0 when the kernel gives none or it
    // was not recorded; then pid, start and owner are all there is to go by.
    uint64_t inode = 0;

    bool operator==(const Identity&) const = default;
};

// The process's identity now, from /proc; pid 0 when it cannot be read.
Identity current(int32_t pid);

// Sends `signal` to the process only if the pid still belongs to the process described: a pidfd
// is opened first, so the process cannot be swapped between the check and the signal. Returns 0
// or an errno value; a process that is gone or no longer the one described gives ESRCH.
int send(const Identity& expected, int signal);

} // namespace quillmere::ProcessSignal
