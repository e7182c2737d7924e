#include "Platform/Linux/ForkedWork.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere::ForkedWork {

namespace {

using Steady = std::chrono::steady_clock;

// What the child writes: a beat is one byte; the answer is a mark, its length and its text.
constexpr char kBeat = '.';
constexpr char kAnswer = '=';
constexpr int kChildPipe = 3;
// Beats closer together than this tell the caller nothing new.
constexpr auto kBeatEvery = std::chrono::milliseconds(200);

// A child given up on, or one that answered and had not ended yet, until it is reaped.
struct Left {
    pid_t pid = -1;
    std::string volume;
    bool gaveUp = false;
};
std::mutex leftLock; // guards left
std::vector<Left> left;

bool reaped(pid_t pid) {
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    return got == pid || (got < 0 && errno == ECHILD);
}

void reapEnded() {
    std::lock_guard hold(leftLock);
    std::erase_if(left, [](const Left& child) { return reaped(child.pid); });
}

bool stillWaitingOn(const std::string& volume) {
    std::lock_guard hold(leftLock);
    return std::any_of(left.begin(), left.end(),
                       [&](const Left& child) { return child.gaveUp && child.volume == volume; });
}

void leaveBehind(pid_t pid, const std::string& volume, bool gaveUp) {
    if (reaped(pid)) return;
    std::lock_guard hold(leftLock);
    left.push_back({.pid = pid, .volume = volume, .gaveUp = gaveUp});
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The child's whole life: nothing of the caller's but the pipe stays open, so a child left waiting
// holds no socket, pipe or lock file of the program's, and it ends with the caller.
[[noreturn]] void beChild(int pipeFd, pid_t parent, const Work& work) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    if (pipeFd != kChildPipe) {
        if (::dup2(pipeFd, kChildPipe) < 0) ::_exit(1);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3 && null >= 0; ++fd) ::dup2(null, fd);
    ::close_range(kChildPipe + 1, ~0U, 0);
    // The caller gives up by killing it; until then, a closed pipe only ends it.
    ::signal(SIGPIPE, SIG_DFL);
    auto lastBeat = Steady::now();
    const std::function<void()> beat = [&lastBeat] {
        const auto now = Steady::now();
        if (now - lastBeat < kBeatEvery) return;
        lastBeat = now;
        if (!writeAll(kChildPipe, &kBeat, 1)) ::_exit(1);
    };
    try {
        const std::string answer = work(beat);
        const uint64_t size = answer.size();
        char head[1 + sizeof size];
        head[0] = kAnswer;
        std::memcpy(head + 1, &size, sizeof size);
        if (!writeAll(kChildPipe, head, sizeof head) || !writeAll(kChildPipe, answer.data(), answer.size()))
            ::_exit(1);
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(0);
}

// One child as the caller follows it.
struct Running {
    pid_t pid = -1;
    UniqueFd pipe;
    Steady::time_point lastHeard;
    std::string received;
    bool over = false; // answered, or ended without an answer
    std::optional<std::string> answer;

    // Takes in what the child wrote; true once it is over.
    void take(const char* data, size_t size) {
        received.append(data, size);
        // Beats before the answer say only that it is alive.
        const auto mark = received.find_first_not_of(kBeat);
        lastHeard = Steady::now();
        if (mark == std::string::npos) {
            received.clear();
            return;
        }
        received.erase(0, mark);
        uint64_t length = 0;
        if (received[0] != kAnswer) {
            over = true;
            return;
        }
        if (received.size() < 1 + sizeof length) return;
        std::memcpy(&length, received.data() + 1, sizeof length);
        if (received.size() - 1 - sizeof length < length) return;
        answer = received.substr(1 + sizeof length, length);
        over = true;
    }
};

} // namespace

std::vector<std::optional<std::string>> run(const std::vector<Job>& jobs, double patience) {
    reapEnded();
    const auto wait = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(patience));
    std::vector<Running> children(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        Running& child = children[i];
        child.over = true;
        if (stillWaitingOn(jobs[i].volume)) continue;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) continue;
        UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) beChild(writeEnd.get(), parent, jobs[i].work);
        if (pid < 0) continue;
        child = Running{.pid = pid, .pipe = std::move(readEnd), .lastHeard = Steady::now()};
    }

    for (;;) {
        std::vector<pollfd> polled;
        std::vector<size_t> of;
        auto deadline = Steady::time_point::max();
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].over) continue;
            polled.push_back({.fd = children[i].pipe.get(), .events = POLLIN, .revents = 0});
            of.push_back(i);
            deadline = std::min(deadline, children[i].lastHeard + wait);
        }
        if (polled.empty()) break;
        const auto now = Steady::now();
        const int timeout = deadline <= now ? 0
                                            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
        for (size_t k = 0; k < polled.size(); ++k) {
            Running& child = children[of[k]];
            if (polled[k].revents != 0) {
                char buffer[65536];
                const ssize_t n = ::read(child.pipe.get(), buffer, sizeof buffer);
                if (n > 0) child.take(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR) child.over = true;
            }
            if (!child.over && Steady::now() - child.lastHeard >= wait) {
                // Not answering: left behind, and the volume gets no second child while it waits.
                ::kill(child.pid, SIGKILL);
                leaveBehind(child.pid, jobs[of[k]].volume, true);
                child.pid = -1;
                child.over = true;
            }
        }
    }

    std::vector<std::optional<std::string>> answers;
    answers.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        Running& child = children[i];
        // It may still be closing what it opened on the volume, which can wait on the volume too.
        if (child.pid > 0) leaveBehind(child.pid, jobs[i].volume, !child.answer);
        if (child.pid > 0 && !child.answer) ::kill(child.pid, SIGKILL);
        answers.push_back(std::move(child.answer));
    }
    return answers;
}

size_t waiting() {
    reapEnded();
    std::lock_guard hold(leftLock);
    return static_cast<size_t>(std::count_if(left.begin(), left.end(), [](const Left& child) { return child.gaveUp; }));
}

} // namespace quillmere::ForkedWork
