#include "Platform/Command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/ChildProcess.h"
#include "Platform/Linux/UniqueFd.h"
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
    explicit OutputSink(OutputLimit limit) : limit_(limit) {}

    // Reads what is available; false at end of file or on a read error.
    bool readFrom(int fd, Result& result) {
        char buffer[64 * 1024];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        size_t count = static_cast<size_t>(n);
        std::string& kept = result.output;
        if (limit_.keep == OutputLimit::Keep::head) {
            const size_t room = limit_.bytes > kept.size() ? limit_.bytes - kept.size() : 0;
            if (count > room) {
                result.truncated = true;
                count = room;
            }
            kept.append(buffer, count);
            return true;
        }
        // The tail: the buffer may hold up to twice the cap, so dropping its front is rare.
        kept.append(buffer, count);
        if (kept.size() > 2 * limit_.bytes) dropFront(result);
        return true;
    }

    // What is left once the output has ended.
    void finish(Result& result) {
        if (limit_.keep == OutputLimit::Keep::tail && result.output.size() > limit_.bytes) dropFront(result);
    }

private:
    void dropFront(Result& result) {
        result.output.erase(0, result.output.size() - limit_.bytes);
        result.truncated = true;
    }

    OutputLimit limit_;
};

enum class Followed { finished, deadline, stopped };

// Polls the child's output and exit until both are done, the deadline passes or `wake` becomes
// readable (a stop was asked for). Where pidfds are missing the exit is checked every 10 ms.
Followed follow(ChildProcess& child, SteadyClock::time_point deadline, OutputSink* sink, Result& result,
                int wake = -1) {
    bool exited = child.hasExited();
    while (child.outputFd() >= 0 || !exited) {
        int wait = millisecondsUntil(deadline);
        if (wait == 0) return Followed::deadline;
        pollfd fds[3];
        nfds_t count = 0;
        int outputSlot = -1, wakeSlot = -1;
        if (child.outputFd() >= 0) {
            outputSlot = static_cast<int>(count);
            fds[count++] = {.fd = child.outputFd(), .events = POLLIN, .revents = 0};
        }
        if (!exited && child.exitFd() >= 0) fds[count++] = {.fd = child.exitFd(), .events = POLLIN, .revents = 0};
        if (wake >= 0) {
            wakeSlot = static_cast<int>(count);
            fds[count++] = {.fd = wake, .events = POLLIN, .revents = 0};
        }
        if (!exited && child.exitFd() < 0) wait = std::min(wait, 10);
        int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) return Followed::deadline;
        if (ready > 0 && wakeSlot >= 0 && fds[wakeSlot].revents != 0) return Followed::stopped;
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
    return Followed::finished;
}

} // namespace

std::optional<Result> execute(const std::string& path, const std::vector<std::string>& arguments,
                              double timeout, OutputLimit limit, StandardError standardError, std::stop_token stop) {
    if (stop.stop_requested()) return std::nullopt;
    if (!isExecutableFile(path)) return std::nullopt;
    // A stop wakes the poll at once through this descriptor.
    UniqueFd wake;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    if (stop.stop_possible()) {
        wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (wake) onStop.emplace(stop, std::function<void()>([fd = wake.get()] { ::eventfd_write(fd, 1); }));
    }
    auto child = ChildProcess::spawn(path, arguments, standardError == StandardError::intoOutput);
    if (!child) return std::nullopt;
    // Taken after the launch, so a slow start does not count against the limit.
    const auto deadline = deadlineAfter(timeout);

    Result result;
    OutputSink sink(limit);
    if (const Followed followed = follow(*child, deadline, &sink, result, wake ? wake.get() : -1);
        followed != Followed::finished) {
        result.timedOut = followed == Followed::deadline;
        result.stopped = followed == Followed::stopped;
        // A polite request first, to the whole group (grandchildren may hold the pipe too),
        // then no more waiting than the grace before the group is killed.
        child->signalGroup(SIGTERM);
        follow(*child, deadlineAfter(kTerminationGrace), nullptr, result);
        child->signalGroup(SIGKILL);
    }
    onStop.reset(); // before the descriptor it writes to closes
    child->closeOutput();
    sink.finish(result);
    const auto ending = child->reap();
    result.exitStatus = ending.exitStatus;
    result.signal = ending.signal;
    return result;
}

std::optional<std::string> run(const std::string& path, const std::vector<std::string>& arguments, double timeout,
                               std::stop_token stop) {
    auto result = execute(path, arguments, timeout, {}, StandardError::discard, std::move(stop));
    if (!result || result->timedOut || result->stopped || result->truncated) return std::nullopt;
    return UTF8::repaired(result->output);
}

} // namespace quillmere::Command
