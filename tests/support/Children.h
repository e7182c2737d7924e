#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <ctime>

#include <linux/sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmere::test {

// A child that only waits for a signal. Forked from a threaded test, so it does nothing else.
inline pid_t spawnWaiter() {
    const pid_t pid = ::fork();
    if (pid == 0)
        for (;;) ::pause();
    return pid;
}

// A waiting child made with exactly this pid (needs CAP_SYS_ADMIN, which the tests have as root);
// -1 when the kernel refuses.
inline pid_t spawnWaiterAt(pid_t wanted) {
    pid_t tid = wanted;
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<uint64_t>(&tid);
    args.set_tid_size = 1;
    const long pid = ::syscall(SYS_clone3, &args, sizeof args);
    if (pid == 0)
        for (;;) ::pause();
    return static_cast<pid_t>(pid);
}

// Waits for the child and returns the signal that ended it (0: it exited).
inline int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

inline bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Returns once the boot clock has passed the clock tick `ticks` (a process start time of
// /proc/PID/stat): a process started from now on has a later start time.
inline void waitForTickAfter(uint64_t ticks) {
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        const auto elapsed = static_cast<uint64_t>(now.tv_sec) * static_cast<uint64_t>(perSecond) +
                             static_cast<uint64_t>(now.tv_nsec) / (1'000'000'000 / static_cast<uint64_t>(perSecond));
        if (elapsed > ticks) return;
        const timespec pause{.tv_sec = 0, .tv_nsec = 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

// A child spinning on one core until the object goes.
struct Burner {
    pid_t pid = ::fork();
    Burner() {
        if (pid == 0) {
            volatile uint64_t n = 0;
            while (true) n = n + 1;
        }
    }
    ~Burner() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Burner(const Burner&) = delete;
    Burner& operator=(const Burner&) = delete;
};

// Runs body in a forked child and returns its exit code: 0 for success, a test's own failure bits
// otherwise; 91 when the child did not exit normally, 92 when it could not be forked.
inline int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return 92;
    if (child == 0) ::_exit(body());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

} // namespace quillmere::test
