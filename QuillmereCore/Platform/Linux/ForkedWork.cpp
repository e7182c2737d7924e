#include "Platform/Linux/ForkedWork.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere::ForkedWork {

namespace {

using Steady = std::chrono::steady_clock;

// What the child writes: a beat is one byte; a part and the answer are a mark, a length and a text.
constexpr char kBeat = '.';
constexpr char kPart = '+';
constexpr char kAnswer = '=';
constexpr int kChildPipe = 3;
// Beats closer together than this tell the caller nothing new.
constexpr auto kBeatEvery = std::chrono::milliseconds(200);
// A child heard from this recently shows its volume answers: another may join it there.
constexpr auto kAnswering = std::chrono::seconds(1);
// How often a job waiting for its volume looks again.
constexpr auto kWaitStep = std::chrono::milliseconds(50);
// How often the caller's stop is asked.
constexpr auto kStopStep = std::chrono::milliseconds(100);

// A child given up on, or one that answered and had not ended yet, until it is reaped.
struct Left {
    pid_t pid = -1;
    std::string volume;
    bool gaveUp = false;
};

// A child at work on a volume, as the claims on that volume see it.
struct Working {
    uint64_t id = 0;
    std::optional<Steady::time_point> heard;
};

struct Volume {
    std::vector<Working> working;
    std::optional<Steady::time_point> gaveUpAt;
};

std::mutex stateLock; // guards what follows
std::vector<Left> left;
std::map<std::string, Volume> volumes;
uint64_t lastClaim = 0;

bool reaped(pid_t pid) {
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    return got == pid || (got < 0 && errno == ECHILD);
}

// Called with stateLock held.
void reapEnded() {
    std::erase_if(left, [](const Left& child) { return reaped(child.pid); });
}

enum class Claim { taken, wait, refused };

// Whether a child may start on the volume now, and if so, its place among those working there:
// checked and taken in one step, so two threads never both find the volume free.
Claim claim(const std::string& volume, uint64_t& id) {
    const auto now = Steady::now();
    std::lock_guard hold(stateLock);
    reapEnded();
    if (std::any_of(left.begin(), left.end(), [&](const Left& child) { return child.gaveUp && child.volume == volume; }))
        return Claim::refused;
    Volume& state = volumes[volume];
    const auto resting = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(rest.load()));
    if (state.gaveUpAt && now - *state.gaveUpAt < resting) return Claim::refused;
    for (const Working& other : state.working)
        if (!other.heard || now - *other.heard > kAnswering) return Claim::wait;
    id = ++lastClaim;
    state.working.push_back({.id = id});
    return Claim::taken;
}

void heard(const std::string& volume, uint64_t id) {
    std::lock_guard hold(stateLock);
    for (Working& child : volumes[volume].working)
        if (child.id == id) child.heard = Steady::now();
}

// The child `id` no longer works on the volume; `pid`, when it still runs, is left to be reaped,
// given up on when it didn't answer. One step with the claim's end, so no claim sees the volume
// free of a child that is only about to be left behind.
void release(const std::string& volume, uint64_t id, pid_t pid, bool gaveUp) {
    std::lock_guard hold(stateLock);
    Volume& state = volumes[volume];
    std::erase_if(state.working, [id](const Working& child) { return child.id == id; });
    if (gaveUp) state.gaveUpAt = Steady::now();
    if (pid > 0 && !reaped(pid)) left.push_back({.pid = pid, .volume = volume, .gaveUp = gaveUp});
    if (state.working.empty() && !state.gaveUpAt) volumes.erase(volume);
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

// A part or the answer: its mark, its length and its text.
bool writeFramed(int fd, char mark, const std::string& text) {
    const uint64_t size = text.size();
    char head[1 + sizeof size];
    head[0] = mark;
    std::memcpy(head + 1, &size, sizeof size);
    return writeAll(fd, head, sizeof head) && writeAll(fd, text.data(), text.size());
}

// Closes every descriptor from `first` on. Where close_range is missing (before Linux 5.9) or
// refused, one by one as /proc lists them, else every number up to the limit. No allocation: the
// caller is a child made by fork from a threaded process.
void closeFrom(int first) {
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
    const int list = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list >= 0) {
        alignas(dirent64) char buffer[4096];
        // Closing changes the listing: read again until a pass finds nothing to close.
        for (bool closed = true; closed;) {
            closed = false;
            ::lseek(list, 0, SEEK_SET);
            for (ssize_t n; (n = ::getdents64(list, buffer, sizeof buffer)) > 0;)
                for (ssize_t at = 0; at < n;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                    at += entry->d_reclen;
                    char* end = nullptr;
                    const long fd = std::strtol(entry->d_name, &end, 10);
                    if (end == entry->d_name || *end != '\0' || fd < first || fd == list) continue;
                    ::close(static_cast<int>(fd));
                    closed = true;
                }
        }
        ::close(list);
        return;
    }
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 65536;
    for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd) ::close(static_cast<int>(fd));
}

// A crash in the child is not the program's: the handlers it installed (the crash writer's report,
// the quit request's pipe) give way to the default actions, and no signal stays blocked.
void defaultSignals() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0) continue;
        const bool handled = (now.sa_flags & SA_SIGINFO) ? now.sa_sigaction != nullptr
                                                          : now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
        if (!handled) continue;
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(sig, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The child's whole life: nothing of the caller's but the pipe stays open, so a child left waiting
// holds no socket, pipe or lock file of the program's, and it ends with the caller.
[[noreturn]] void beChild(int pipeFd, pid_t parent, const Work& work, const std::atomic<bool>* stop) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    defaultSignals();
    if (pipeFd != kChildPipe) {
        if (::dup2(pipeFd, kChildPipe) < 0) ::_exit(1);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3 && null >= 0; ++fd) ::dup2(null, fd);
    closeFrom(kChildPipe + 1);
    // The caller gives up by killing it; until then, a closed pipe only ends it.
    ::signal(SIGPIPE, SIG_DFL);
    try {
        const Child child(kChildPipe, stop);
        if (!writeFramed(kChildPipe, kAnswer, work(child))) ::_exit(1);
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(0);
}

// One child as the caller follows it.
struct Running {
    enum class Stage { waiting, working, over };
    Stage stage = Stage::waiting; // waiting: for its volume to take it
    uint64_t claim = 0;
    pid_t pid = -1;
    UniqueFd pipe;
    Steady::time_point lastHeard;
    std::string received;
    Reply reply;

    // Takes in what the child wrote; the stage is `over` once it answered or wrote nonsense.
    void take(const char* data, size_t size) {
        received.append(data, size);
        lastHeard = Steady::now();
        for (;;) {
            // Beats say only that it is alive.
            const auto mark = received.find_first_not_of(kBeat);
            if (mark == std::string::npos) {
                received.clear();
                return;
            }
            received.erase(0, mark);
            if (received[0] != kPart && received[0] != kAnswer) {
                stage = Stage::over;
                return;
            }
            uint64_t length = 0;
            if (received.size() < 1 + sizeof length) return;
            std::memcpy(&length, received.data() + 1, sizeof length);
            if (received.size() - 1 - sizeof length < length) return;
            std::string text = received.substr(1 + sizeof length, length);
            const bool answer = received[0] == kAnswer;
            received.erase(0, 1 + sizeof length + length);
            if (!answer) {
                reply.told.push_back(std::move(text));
                continue;
            }
            reply.answer = std::move(text);
            stage = Stage::over;
            return;
        }
    }
};

// Makes the child of a job whose volume took it.
void start(Running& child, const Job& job, const std::atomic<bool>* stop) {
    auto failed = [&] {
        child.reply.error = errno;
        release(job.volume, child.claim, -1, false);
        child.stage = Running::Stage::over;
    };
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return failed();
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) beChild(writeEnd.get(), parent, job.work, stop);
    if (pid < 0) return failed();
    child.pid = pid;
    child.pipe = std::move(readEnd);
    child.lastHeard = Steady::now();
    child.stage = Running::Stage::working;
}

// The stop flag the caller and its children share: a page both map, as a thread's flag is copied
// at the fork. Without one (no mapping left), the children are never stopped.
class SharedStop {
public:
    SharedStop() {
        void* page = ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) flag_ = new (page) std::atomic<bool>(false);
    }
    ~SharedStop() {
        if (flag_) ::munmap(flag_, sizeof(std::atomic<bool>));
    }
    SharedStop(const SharedStop&) = delete;
    SharedStop& operator=(const SharedStop&) = delete;

    const std::atomic<bool>* flag() const { return flag_; }
    void raise() {
        if (flag_) flag_->store(true, std::memory_order_relaxed);
    }
    bool raised() const { return flag_ && flag_->load(std::memory_order_relaxed); }

private:
    std::atomic<bool>* flag_ = nullptr;
};
static_assert(std::atomic<bool>::is_always_lock_free, "a flag shared between processes must be lock-free");

} // namespace

void Child::beat() const {
    const auto now = Steady::now();
    if (now - lastBeat_ < kBeatEvery) return;
    lastBeat_ = now;
    if (!writeAll(pipe_, &kBeat, 1)) ::_exit(1);
}

void Child::tell(const std::string& part) const {
    lastBeat_ = Steady::now();
    if (!writeFramed(pipe_, kPart, part)) ::_exit(1);
}

std::vector<Reply> run(const std::vector<Job>& jobs, double patience, const std::function<bool()>& stop) {
    const auto wait = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(patience));
    const auto began = Steady::now();
    std::vector<Running> children(jobs.size());
    std::optional<SharedStop> shared;
    if (stop) shared.emplace();

    for (;;) {
        // Before any child is made: one made after the caller stopped sees it from its start.
        if (shared && !shared->raised() && stop()) shared->raise();
        // Jobs whose volume was busy try again; the others' children are followed.
        bool pending = false;
        for (size_t i = 0; i < children.size(); ++i) {
            Running& child = children[i];
            if (child.stage != Running::Stage::waiting) continue;
            switch (claim(jobs[i].volume, child.claim)) {
            case Claim::taken: start(child, jobs[i], shared ? shared->flag() : nullptr); break;
            case Claim::refused: child.stage = Running::Stage::over; break;
            // The patience counts for a job held up too (a sampler's 2 s is what it can spare),
            // and the volume is not given up on for it: the child it waits behind decides that.
            case Claim::wait:
                if (Steady::now() - began >= wait) child.stage = Running::Stage::over;
                else pending = true;
                break;
            }
        }
        std::vector<pollfd> polled;
        std::vector<size_t> of;
        auto deadline = pending ? Steady::now() + kWaitStep : Steady::time_point::max();
        if (shared && !shared->raised()) deadline = std::min(deadline, Steady::now() + kStopStep);
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].stage != Running::Stage::working) continue;
            polled.push_back({.fd = children[i].pipe.get(), .events = POLLIN, .revents = 0});
            of.push_back(i);
            deadline = std::min(deadline, children[i].lastHeard + wait);
        }
        if (polled.empty() && !pending) break;
        const auto now = Steady::now();
        const int timeout = deadline <= now ? 0
                                            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
            // Nothing can be followed any more: every child still at work is given up on below.
            for (auto& child : children)
                if (child.stage == Running::Stage::waiting) child.stage = Running::Stage::over;
            break;
        }
        for (size_t k = 0; k < polled.size(); ++k) {
            Running& child = children[of[k]];
            const Job& job = jobs[of[k]];
            if (polled[k].revents != 0) {
                char buffer[65536];
                const ssize_t n = ::read(child.pipe.get(), buffer, sizeof buffer);
                if (n > 0) {
                    child.take(buffer, static_cast<size_t>(n));
                    heard(job.volume, child.claim);
                } else if (n == 0 || errno != EINTR) {
                    child.stage = Running::Stage::over;
                }
            }
            if (child.stage == Running::Stage::working && Steady::now() - child.lastHeard >= wait) {
                // Not answering: left behind, and its volume rests.
                ::kill(child.pid, SIGKILL);
                release(job.volume, child.claim, child.pid, true);
                child.pid = -1;
                child.stage = Running::Stage::over;
            } else if (child.stage == Running::Stage::over) {
                // It may still be closing what it opened on the volume, which can wait on the volume too.
                if (!child.reply.answer) ::kill(child.pid, SIGKILL);
                release(job.volume, child.claim, child.pid, false);
                child.pid = -1;
            }
        }
    }

    // Children still at work (a failed poll) are given up on.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].pid > 0) {
            ::kill(children[i].pid, SIGKILL);
            release(jobs[i].volume, children[i].claim, children[i].pid, true);
        }
    std::vector<Reply> replies;
    replies.reserve(children.size());
    for (auto& child : children) replies.push_back(std::move(child.reply));
    return replies;
}

size_t waiting() {
    std::lock_guard hold(stateLock);
    reapEnded();
    return static_cast<size_t>(std::count_if(left.begin(), left.end(), [](const Left& child) { return child.gaveUp; }));
}

} // namespace quillmere::ForkedWork
