#include "Platform/Linux/ProcessSignal.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ProcPid.h"

namespace quillmere::ProcessSignal {

namespace {

// Called directly: glibc 2.36 declares the wrappers without C linkage for C++.
int pidfdOpen(int32_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int pidfd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

} // namespace

Identity current(int32_t pid) {
    if (pid <= 0) return {};
    const std::string folder = "/proc/" + std::to_string(pid);
    const auto stat = FileRead::file(folder + "/stat", 4096);
    const auto status = FileRead::file(folder + "/status", 16384);
    if (!stat || !status) return {};
    const auto parsed = ProcPid::parseStat(*stat);
    const auto uid = ProcPid::parseStatus(*status).uid;
    if (!parsed || !uid) return {};
    return Identity{.pid = pid, .startTicks = parsed->startTicks, .uid = *uid};
}

int send(const Identity& expected, int signal) {
    if (expected.pid <= 0) return ESRCH;
    const UniqueFd pidfd(pidfdOpen(expected.pid));
    if (!pidfd) return errno;
    // Read after the pidfd was opened: a process that took the pid later cannot match a sample
    // taken earlier, so a match means the pidfd holds the process described.
    if (current(expected.pid) != expected) return ESRCH;
    if (pidfdSendSignal(pidfd.get(), signal) != 0) return errno;
    return 0;
}

std::string errorText(int error) {
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? text : buffer;
}

} // namespace quillmere::ProcessSignal
