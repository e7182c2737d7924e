#include "Platform/Linux/ProcessSignal.h"

#include <cerrno>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/PidFd.h"
#include "Platform/Linux/ProcPid.h"

namespace quillmere::ProcessSignal {

namespace {

// Start and owner of whichever process holds the pid at the moment of reading.
Identity readProc(int32_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    const auto stat = FileRead::file(folder + "/stat", 4096);
    const auto status = FileRead::file(folder + "/status", 16384);
    if (!stat || !status) return {};
    const auto parsed = ProcPid::parseStat(*stat);
    const auto uid = ProcPid::parseStatus(*status).uid;
    if (!parsed || !uid) return {};
    return Identity{.pid = pid, .startTicks = parsed->startTicks, .uid = *uid};
}

} // namespace

Identity current(int32_t pid) {
    if (pid <= 0) return {};
    const UniqueFd pidfd = PidFd::open(pid);
    Identity identity = readProc(pid);
    if (identity.pid == 0 || !pidfd) return identity;
    // Alive after the reading, so /proc was read from the process the pidfd holds.
    if (PidFd::hasExited(pidfd)) return {};
    identity.inode = PidFd::inode(pidfd);
    return identity;
}

int send(const Identity& expected, int signal) {
    if (expected.pid <= 0) return ESRCH;
    const UniqueFd pidfd = PidFd::open(expected.pid);
    if (!pidfd) return errno;
    if (expected.inode != 0 && PidFd::inode(pidfd) != expected.inode) return ESRCH;
    // Read after the pidfd was opened: a process that took the pid later cannot match a sample
    // taken earlier, so a match means the pidfd holds the process described.
    auto now = readProc(expected.pid);
    now.inode = expected.inode;
    if (now != expected) return ESRCH;
    return PidFd::sendSignal(pidfd, signal);
}

} // namespace quillmere::ProcessSignal
