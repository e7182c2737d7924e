#include "Platform/Command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/ChildProcess.h"
#include "Utilities/UTF8.h"

namespace quillmere::Command {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Sets errno when the answer is no.
bool isExecutableFile(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        errno = EINVAL;
        return false;
    }
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EACCES;
        return false;
    }
    return ::access(path.c_str(), X_OK) == 0;
}

SteadyClock::time_point deadlineAfter(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    seconds = std::min(seconds, 1e7); // an endless limit must still fit the clock
    return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

int millisecondsUntil(SteadyClock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

class OutputSink {
public:
    explicit OutputSink(std::optional<size_t> cap) : cap_(cap) {}

    // Reads what is available; false at end of file or on a read error.
    bool readFrom(int fd, Result& result) {
        char buffer[64 * 1024];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        size_t count = static_cast<size_t>(n);
        if (cap_) {
            size_t room = *cap_ > result.output.size() ? *cap_ - result.output.size() : 0;
            if (count > room) {
                result.truncated = true;
                count = room;
            }
        }
        result.output.append(buffer, count);
        return true;
    }

private:
    std::optional<size_t> cap_;
};

// Polls the child's output and exit until both are done or the deadline passes; returns
// whether both finished. Where pidfds are missing the exit is checked every 10 ms.
bool follow(ChildProcess& child, SteadyClock::time_point deadline, OutputSink* sink, Result& result) {
    bool exited = child.hasExited();
    while (child.outputFd() >= 0 || !exited) {
        int wait = millisecondsUntil(deadline);
        if (wait == 0) return false;
        pollfd fds[2];
        nfds_t count = 0;
        int outputSlot = -1;
        if (child.outputFd() >= 0) {
            outputSlot = static_cast<int>(count);
            fds[count++] = {.fd = child.outputFd(), .events = POLLIN, .revents = 0};
        }
        if (!exited && child.exitFd() >= 0) fds[count++] = {.fd = child.exitFd(), .events = POLLIN, .revents = 0};
        if (!exited && child.exitFd() < 0) wait = std::min(wait, 10);
        int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && outputSlot >= 0 && fds[outputSlot].revents != 0) {
            bool more = sink ? sink->readFrom(child.outputFd(), result) : [&] {
                char discard[4096];
                ssize_t n = ::read(child.outputFd(), discard, sizeof discard);
                return n > 0 || (n < 0 && errno == EINTR);
            }();
            if (!more) child.closeOutput();
        }
        if (!exited) exited = child.hasExited();
    }
    return true;
}

} // namespace

std::optional<Result> execute(const std::string& path, const std::vector<std::string>& arguments,
                              double timeout, std::optional<size_t> maxOutputBytes, StandardError standardError) {
    if (!isExecutableFile(path)) return std::nullopt;
    auto child = ChildProcess::spawn(path, arguments, standardError == StandardError::intoOutput);
    if (!child) return std::nullopt;
    // Taken after the launch, so a slow start does not count against the limit.
    const auto deadline = deadlineAfter(timeout);

    Result result;
    OutputSink sink(maxOutputBytes);
    if (!follow(*child, deadline, &sink, result)) {
        result.timedOut = true;
        // A polite request first, to the whole group (grandchildren may hold the pipe too),
        // then no more waiting than the grace before the group is killed.
        child->signalGroup(SIGTERM);
        follow(*child, deadlineAfter(kTerminationGrace), nullptr, result);
        child->signalGroup(SIGKILL);
    }
    child->closeOutput();
    const auto ending = child->reap();
    result.exitStatus = ending.exitStatus;
    result.signal = ending.signal;
    return result;
}

std::optional<std::string> run(const std::string& path, const std::vector<std::string>& arguments, double timeout) {
    auto result = execute(path, arguments, timeout);
    if (!result || result->timedOut) return std::nullopt;
    return UTF8::repaired(result->output);
}

} // namespace quillmere::Command
