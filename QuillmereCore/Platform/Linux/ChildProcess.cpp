/*
 * Launches a program with its output on a pipe and keeps hold of it until it is reaped. spawn
 * prepares the attributes, arguments and environment, and hands the pid, the pipe's reading end
 * and an exit descriptor to the object. A positive pid_ means the child is still to be reaped;
 * hasExited and signalGroup depend on that, and reap ends it.
 */
#include "Platform/Linux/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/PidFd.h"

extern char** environ;

namespace quillmere {

namespace {

// posix_spawn attributes and file actions, destroyed on every path.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool ok = false;

    SpawnSetup(int outputWriteFd, bool errorIntoOutput) {
        if (posix_spawnattr_init(&attr) != 0) return;
        if (posix_spawn_file_actions_init(&actions) != 0) {
            posix_spawnattr_destroy(&attr);
            return;
        }
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // The chain stops at the first failure and leaves ok false. Group 0 makes the child leader
        // of a new group numbered like its pid, which is what lets signalGroup address the group
        // as -pid_.
        ok = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                 POSIX_SPAWN_SETSIGDEF) == 0 &&
             posix_spawnattr_setpgroup(&attr, 0) == 0 &&
             // The caller's blocked or ignored signals must not make the child deaf to SIGTERM.
             posix_spawnattr_setsigmask(&attr, &none) == 0 &&
             posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
             posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
             posix_spawn_file_actions_adddup2(&actions, outputWriteFd, STDOUT_FILENO) == 0 &&
             (errorIntoOutput
                  ? posix_spawn_file_actions_adddup2(&actions, outputWriteFd, STDERR_FILENO) == 0
                  : posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The inherited environment with LC_ALL=C, so tools print numbers and dates the same way
// whatever the user's locale.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        // An inherited LC_ALL is dropped, so the list holds a single entry for it and a lookup
        // cannot find the user's value first.
        if (std::strncmp(*entry, "LC_ALL=", 7) == 0) continue;
        env.emplace_back(*entry);
    }
    env.emplace_back("LC_ALL=C");
    return env;
}

// The result borrows the strings' own buffers, so texts must outlive it and stay unmodified until
// the spawn is done. The closing null is how posix_spawn finds the end of the array.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

ChildProcess::ChildProcess(pid_t pid, UniqueFd output, UniqueFd exitFd)
    : pid_(pid), output_(std::move(output)), exitFd_(std::move(exitFd)) {}

// The source's pid becomes -1, so its destructor neither kills nor reaps the child that now
// belongs to the new object.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), output_(std::move(other.output_)), exitFd_(std::move(other.exitFd_)) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // The kill comes first because reap blocks until the child ends, which could otherwise
        // take as long as the program cares to run.
        signalGroup(SIGKILL);
        reap();
    }
}

std::optional<ChildProcess> ChildProcess::spawn(const std::string& path, const std::vector<std::string>& arguments,
                                                bool errorIntoOutput) {
    int fds[2];
    // Close-on-exec, so a child spawned by another thread at the same moment never holds
    // our pipe open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

    SpawnSetup setup(writeEnd.get(), errorIntoOutput);
    if (!setup.ok) {
        errno = ENOMEM;
        return std::nullopt;
    }

    std::vector<std::string> argvTexts;
    argvTexts.reserve(arguments.size() + 1);
    argvTexts.push_back(path);
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    auto argv = pointers(argvTexts);
    auto envTexts = childEnvironment();
    auto envp = pointers(envTexts);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so it is copied there for the
    // caller.
    if (int error = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
        error != 0) {
        errno = error;
        return std::nullopt;
    }
    // While the parent keeps its own writing end open, a reader of the pipe would never see end of
    // file.
    writeEnd.reset();
    return ChildProcess(pid, std::move(readEnd), PidFd::open(pid));
}

bool ChildProcess::hasExited() const {
    if (pid_ <= 0) return true;
    // With WNOHANG, waitid also returns 0 when the child is still running; si_pid then stays 0,
    // which is what the last line tests. WNOWAIT leaves the status for reap to collect.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid != 0;
}

void ChildProcess::signalGroup(int signal) const {
    // Safe while unreaped: the child's pid, and so its group id, cannot be reused yet.
    if (pid_ <= 0) return;
    ::kill(-pid_, signal);
    ::kill(pid_, signal);
}

ChildProcess::Ending ChildProcess::reap() {
    if (pid_ <= 0) return {};
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid_, &status, 0);
    } while (got < 0 && errno == EINTR);
    // Cleared whatever waitpid returned: once reaped, the number may go to an unrelated process,
    // and signalGroup or the destructor must not reach it.
    pid_ = -1;
    exitFd_.reset();
    // A child that exits with 3 gives exitStatus 3 and no signal; one ended by SIGKILL gives
    // signal 9 and no exitStatus. A failed wait gives neither.
    if (got > 0 && WIFEXITED(status)) return {.exitStatus = WEXITSTATUS(status)};
    if (got > 0 && WIFSIGNALED(status)) return {.signal = WTERMSIG(status)};
    return {};
}

} // namespace quillmere
