#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

// One child started through posix_spawn in a process group of its own, with standard input
// on /dev/null, standard output on a pipe and standard error on /dev/null (or on the same pipe). The object owns the child: whatever
// happens, the destructor kills a child that was never reaped and reaps it.
class ChildProcess {
public:
    // Starts `path` (absolute, never searched) with argv[1...] = arguments and LC_ALL=C added
    // to the inherited environment. Absent when the launch fails, with errno telling why.
    static std::optional<ChildProcess> spawn(const std::string& path, const std::vector<std::string>& arguments,
                                             bool errorIntoOutput = false);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Reading end of the child's standard output; invalid once closed.
    int outputFd() const { return output_.get(); }
    void closeOutput() { output_.reset(); }
    // Becomes readable when the child exits; -1 where pidfds are missing (poll hasExited then).
    int exitFd() const { return exitFd_.get(); }

    // Whether the child has ended; it stays unreaped, so its pid and group id stay reserved.
    bool hasExited() const;
    // Sends a signal to the whole group and to the child itself (in case it left the group).
    void signalGroup(int signal) const;
    // How the child ended: its exit code, or the signal that ended it.
    struct Ending {
        std::optional<int> exitStatus;
        std::optional<int> signal;
    };
    // Waits for the child (once; later calls give an empty ending).
    Ending reap();

private:
    ChildProcess(pid_t pid, UniqueFd output, UniqueFd exitFd);

    pid_t pid_ = -1; // -1 once reaped
    UniqueFd output_;
    UniqueFd exitFd_;
};

} // namespace quillmere
