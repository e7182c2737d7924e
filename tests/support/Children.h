#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>
#include <ctime>

#include <fcntl.h>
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

// A program waiting on its input (a pipe held open while the object lives), started with
// arguments of our choosing, in `folder` when given; from the executable open at `code` (fexecve)
// when given, else from the path in the first argument. pid is -1 when it could not be started.
struct WaitingChild {
    pid_t pid = -1;
    int input = -1;

    explicit WaitingChild(const std::vector<std::string>& args, const std::string& folder = {}, int code = -1) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        char* noEnvironment[] = {nullptr};
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[0], STDIN_FILENO);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            if (code >= 0) ::fexecve(code, argv.data(), noEnvironment);
            else ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[0]);
        input = fds[1];
    }
    ~WaitingChild() {
        if (input >= 0) ::close(input);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;
};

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
    if (child == 0) {
        // Thrown out of the child, it would go on as a second run of the tests.
        try {
            ::_exit(body());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "in a child: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "in a child: an exception\n");
        }
        ::_exit(93);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

} // namespace quillmere::test
