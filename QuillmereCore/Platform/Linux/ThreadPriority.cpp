#include "Platform/Linux/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmere::ThreadPriority {

namespace {

constexpr int kBackgroundNice = 10;
// From linux/ioprio.h, which glibc does not wrap.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassShift = 13;
constexpr int kLowestBestEffortLevel = 7;

} // namespace

int currentNice() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return errno == 0 ? nice : 0;
}

bool lowerCurrent() {
    // PRIO_PROCESS with a thread id touches that thread alone on Linux.
    const int target = std::max(currentNice(), kBackgroundNice);
    const bool niced = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), target) == 0;
    // Who 0 is the calling thread.
    const bool ioLowered = ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0,
                                     (kIoprioClassBestEffort << kIoprioClassShift) | kLowestBestEffortLevel) == 0;
    return niced && ioLowered;
}

} // namespace quillmere::ThreadPriority
