#include "Platform/Linux/WorkApart.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeTraits.h"

extern char** environ;

namespace quillmere::WorkApart {

namespace {

using Steady = std::chrono::steady_clock;

// What the helper writes: a beat is one byte; a part and the answer are a mark, a length and a text.
constexpr char kBeat = '.';
constexpr char kPart = '+';
constexpr char kAnswer = '=';
// The helper's descriptors: its job on standard input, what it says on standard output, and the
// stop: a pipe whose writer the caller closes to stop it (or the system does, as the caller ends).
constexpr int kJobFd = 0;
constexpr int kAnswerFd = 1;
constexpr int kStopFd = 3;
// Beats closer together than this tell the caller nothing new.
constexpr auto kBeatEvery = std::chrono::milliseconds(200);
// A helper heard from this recently shows its volume answers: another may join it there.
constexpr auto kAnswering = std::chrono::seconds(1);
// How often a job waiting for its volume looks again.
constexpr auto kWaitStep = std::chrono::milliseconds(50);
// How often the caller's stop is asked.
constexpr auto kStopStep = std::chrono::milliseconds(100);

// A helper given up on, or one that answered and had not ended yet, until it is reaped.
struct Left {
    pid_t pid = -1;
    dev_t volume = 0;
    bool gaveUp = false;
};

// A helper at work on a volume, as the claims on that volume see it.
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
std::map<dev_t, Volume> volumes;
uint64_t lastClaim = 0;
std::string chosenHelper;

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

// Whether a helper may start on the volume now, and if so, its place among those working there:
// checked and taken in one step, so two threads never both find the volume free.
Claim claim(dev_t volume, uint64_t& id) {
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

void heard(dev_t volume, uint64_t id) {
    std::lock_guard hold(stateLock);
    for (Working& child : volumes[volume].working)
        if (child.id == id) child.heard = Steady::now();
}

// The helper `id` no longer works on the volume; `pid`, when it still runs, is left to be reaped,
// given up on when it didn't answer. One step with the claim's end, so no claim sees the volume
// free of a helper that is only about to be left behind.
void release(dev_t volume, uint64_t id, pid_t pid, bool gaveUp) {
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

// One helper as the caller follows it.
struct Running {
    enum class Stage { waiting, working, over };
    Stage stage = Stage::waiting; // waiting: for its volume to take it
    uint64_t claim = 0;
    pid_t pid = -1;
    UniqueFd answers;
    UniqueFd stop; // closed to stop it
    Steady::time_point lastHeard;
    std::string received;
    Reply reply;

    // Takes in what the helper wrote; the stage is `over` once it answered or wrote nonsense.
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

// A descriptor of ours moved above the helper's own numbers, so that placing one of them there
// never replaces another still to be placed.
UniqueFd above(UniqueFd fd) {
    if (!fd || fd.get() > kStopFd) return fd;
    return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, kStopFd + 1));
}

// posix_spawn's attributes and file actions for a helper, destroyed on every path.
class Spawn {
public:
    Spawn(int job, int answers, int stop) {
        if (::posix_spawnattr_init(&attr_) != 0) return;
        if (::posix_spawn_file_actions_init(&actions_) != 0) {
            ::posix_spawnattr_destroy(&attr_);
            return;
        }
        made_ = true;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // A group of its own, so a Ctrl-C meant for the program never cuts a removal mid-entry;
        // the program's blocked and handled signals are none of its business.
        ok_ = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
              ::posix_spawnattr_setpgroup(&attr_, 0) == 0 && ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
              ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions_, job, kJobFd) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions_, answers, kAnswerFd) == 0 &&
              ::posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions_, stop, kStopFd) == 0 &&
              // Nothing else of the program's stays open there: a helper left waiting holds no
              // socket, pipe or lock file of ours.
              ::posix_spawn_file_actions_addclosefrom_np(&actions_, kStopFd + 1) == 0;
    }
    ~Spawn() {
        if (!made_) return;
        ::posix_spawnattr_destroy(&attr_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    // The helper's pid, or absent with errno set.
    std::optional<pid_t> start(const std::string& path) {
        if (!ok_) {
            errno = ENOMEM;
            return std::nullopt;
        }
        std::string name = path;
        char* argv[] = {name.data(), nullptr};
        pid_t pid = -1;
        if (const int error = ::posix_spawn(&pid, path.c_str(), &actions_, &attr_, argv, environ); error != 0) {
            errno = error;
            return std::nullopt;
        }
        return pid;
    }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
    bool made_ = false;
    bool ok_ = false;
};

// The job as the helper reads it: CBOR, so paths reach it byte for byte.
UniqueFd jobFile(const Job& job) {
    UniqueFd fd(::memfd_create("quillmere-apart-job", MFD_CLOEXEC));
    if (!fd) return fd;
    // The helper names mounts as this process does, so that the identities both tell agree.
    const auto bytes = nlohmann::json::to_cbor(nlohmann::json{
        {"kind", job.kind}, {"input", job.input}, {"uniqueMountIds", VolumeTraits::askUniqueMountIds.load()}});
    if (!writeAll(fd.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) ||
        ::lseek(fd.get(), 0, SEEK_SET) != 0)
        return {};
    return fd;
}

// Starts the helper of a job whose volume took it; one made after the caller stopped sees it from
// its start.
void start(Running& child, const Job& job, bool stopped) {
    auto failed = [&] {
        child.reply.error = errno;
        release(job.volume, child.claim, -1, false);
        child.stage = Running::Stage::over;
    };
    UniqueFd jobFd = above(jobFile(job));
    if (!jobFd) return failed();
    int answers[2];
    if (::pipe2(answers, O_CLOEXEC) != 0) return failed();
    UniqueFd answersRead(answers[0]), answersWrite(answers[1]);
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) return failed();
    UniqueFd stopRead(stop[0]), stopWrite(stop[1]);
    answersWrite = above(std::move(answersWrite));
    stopRead = above(std::move(stopRead));
    if (!answersWrite || !stopRead) return failed();
    Spawn spawn(jobFd.get(), answersWrite.get(), stopRead.get());
    const auto pid = spawn.start(helper());
    if (!pid) return failed();
    child.pid = *pid;
    child.answers = std::move(answersRead);
    if (!stopped) child.stop = std::move(stopWrite);
    child.lastHeard = Steady::now();
    child.stage = Running::Stage::working;
}

// Inside the helper: the kinds it knows.
const Kinds* known = nullptr;

} // namespace

void Child::say(const char* text, size_t size) const {
    if (!callerGone_ && !writeAll(answers_, text, size)) callerGone_ = true;
}

void Child::beat() const {
    const auto now = Steady::now().time_since_epoch().count();
    auto last = lastBeat_.load(std::memory_order_relaxed);
    // One thread beats for all that find the last beat old.
    if (now - last < std::chrono::duration_cast<Steady::duration>(kBeatEvery).count() ||
        !lastBeat_.compare_exchange_strong(last, now, std::memory_order_relaxed))
        return;
    std::lock_guard hold(writeLock_);
    say(&kBeat, 1);
}

void Child::tell(const std::string& part) const {
    lastBeat_ = Steady::now().time_since_epoch().count();
    std::lock_guard hold(writeLock_);
    if (!callerGone_ && !writeFramed(answers_, kPart, part)) callerGone_ = true;
}

bool Child::stopped() const {
    if (stopped_.load(std::memory_order_relaxed)) return true;
    bool gone = false;
    {
        std::lock_guard hold(writeLock_);
        gone = callerGone_;
    }
    // A caller gone, or one that closed the stop (it never writes there), is one that stopped.
    pollfd stop{.fd = stop_, .events = POLLIN, .revents = 0};
    if (gone || (::poll(&stop, 1, 0) == 1 && (stop.revents & (POLLIN | POLLHUP | POLLERR)) != 0))
        stopped_.store(true, std::memory_order_relaxed);
    return stopped_.load(std::memory_order_relaxed);
}

std::vector<Reply> run(const std::vector<Job>& jobs, double patience, const std::function<bool()>& stop) {
    const auto wait = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(patience));
    const auto began = Steady::now();
    std::vector<Running> children(jobs.size());
    bool stopped = false;

    for (;;) {
        if (stop && !stopped && stop()) {
            stopped = true;
            for (auto& child : children) child.stop.reset();
        }
        // Jobs whose volume was busy try again; the others' helpers are followed.
        bool pending = false;
        for (size_t i = 0; i < children.size(); ++i) {
            Running& child = children[i];
            if (child.stage != Running::Stage::waiting) continue;
            switch (claim(jobs[i].volume, child.claim)) {
            case Claim::taken: start(child, jobs[i], stopped); break;
            case Claim::refused: child.stage = Running::Stage::over; break;
            // The patience counts for a job held up too (a sampler's 2 s is what it can spare),
            // and the volume is not given up on for it: the helper it waits behind decides that.
            case Claim::wait:
                if (Steady::now() - began >= wait) child.stage = Running::Stage::over;
                else pending = true;
                break;
            }
        }
        std::vector<pollfd> polled;
        std::vector<size_t> of;
        auto deadline = pending ? Steady::now() + kWaitStep : Steady::time_point::max();
        if (stop && !stopped) deadline = std::min(deadline, Steady::now() + kStopStep);
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].stage != Running::Stage::working) continue;
            polled.push_back({.fd = children[i].answers.get(), .events = POLLIN, .revents = 0});
            of.push_back(i);
            deadline = std::min(deadline, children[i].lastHeard + wait);
        }
        if (polled.empty() && !pending) break;
        const auto now = Steady::now();
        const int timeout = deadline <= now ? 0
                                            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
            // Nothing can be followed any more: every helper still at work is given up on below.
            for (auto& child : children)
                if (child.stage == Running::Stage::waiting) child.stage = Running::Stage::over;
            break;
        }
        for (size_t k = 0; k < polled.size(); ++k) {
            Running& child = children[of[k]];
            const Job& job = jobs[of[k]];
            if (polled[k].revents != 0) {
                char buffer[65536];
                const ssize_t n = ::read(child.answers.get(), buffer, sizeof buffer);
                if (n > 0) {
                    child.take(buffer, static_cast<size_t>(n));
                    heard(job.volume, child.claim);
                } else if (n == 0 || errno != EINTR) {
                    child.stage = Running::Stage::over;
                }
            }
            if (child.stage == Running::Stage::working && Steady::now() - child.lastHeard >= wait) {
                // Not answering: stopped, so that it ends at its next step once the volume answers
                // (a removal puts back what it took first), and left behind; its volume rests.
                child.stop.reset();
                child.answers.reset();
                release(job.volume, child.claim, child.pid, true);
                child.pid = -1;
                child.stage = Running::Stage::over;
            } else if (child.stage == Running::Stage::over) {
                // Without an answer it crashed or wrote nonsense: nothing it does now is heard.
                if (!child.reply.answer) ::kill(child.pid, SIGKILL);
                child.stop.reset();
                child.answers.reset();
                release(job.volume, child.claim, child.pid, false);
                child.pid = -1;
            }
        }
    }

    // Helpers still at work (a failed poll) are given up on.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].pid > 0) {
            children[i].stop.reset();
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

std::string helperBeside(const std::string& program) {
    const auto slash = program.rfind('/');
    return program.substr(0, slash == std::string::npos ? 0 : slash) + "/../libexec/quillmere/quillmere-apart";
}

std::string helper() {
    static const std::string usual = helperBeside(FileRead::link("/proc/self/exe").value_or(""));
    std::lock_guard hold(stateLock);
    return chosenHelper.empty() ? usual : chosenHelper;
}

void useHelper(std::string path) {
    std::lock_guard hold(stateLock);
    chosenHelper = std::move(path);
}

int serve(const Kinds& kinds) {
    // A caller gone is no reason to end mid-entry: what it can't be told is simply not told.
    ::signal(SIGPIPE, SIG_IGN);
    std::string request;
    char buffer[65536];
    for (ssize_t n; (n = ::read(kJobFd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 2;
        request.append(buffer, static_cast<size_t>(n));
    }
    const auto job = nlohmann::json::from_cbor(request, true, false);
    if (!job.is_object() || !job.contains("kind") || !job["kind"].is_string()) return 2;
    known = &kinds;
    VolumeTraits::askUniqueMountIds = job.value("uniqueMountIds", true);
    const Child child(kAnswerFd, kStopFd);
    try {
        const std::string answer = perform(job["kind"].get<std::string>(), job.value("input", nlohmann::json()), child);
        return writeFramed(kAnswerFd, kAnswer, answer) ? 0 : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

std::string perform(const std::string& kind, const nlohmann::json& input, const Child& child) {
    const auto work = known ? known->find(kind) : Kinds::const_iterator();
    if (!known || work == known->end()) throw std::invalid_argument("no such kind of work: " + kind);
    return work->second(input, child);
}

} // namespace quillmere::WorkApart
