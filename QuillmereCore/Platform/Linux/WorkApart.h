#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

// Work on a volume that may not answer (a network file system whose server went away, a FUSE
// volume whose driver stopped), done by a helper process of the program's own so that nothing of
// ours waits on it: a thread asking such a volume waits for as long as it doesn't answer, and keeps
// its process from ending meanwhile; a helper that waits is left behind. The helper is started
// anew for each job (quillmere-apart, installed beside the program), so it shares no lock, pool or
// thread state with the program: it is told its work as data, a kind it knows and its input.
namespace quillmere::WorkApart {

// What the work tells its caller from the helper as it goes; from any of its threads (a walk's).
class Child {
public:
    Child(int answers, int stop) : answers_(answers), stop_(stop) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // It is still getting answers from the volume; cheap enough to call at every step.
    void beat() const;
    // A part of the answer, which the caller keeps however the helper ends: what was done before
    // the volume stopped answering.
    void tell(const std::string& part) const;
    // The caller asks the work to stop at its next step: the program quits, or it gave up waiting
    // for the volume. What it does then is its own to say; a removal puts back what it took.
    bool stopped() const;

private:
    // Writes `text` to the caller, unless nobody reads it any more; with writeLock_ held.
    void say(const char* text, size_t size) const;

    int answers_;
    int stop_;
    mutable std::atomic<bool> stopped_{false};
    mutable std::mutex writeLock_; // guards callerGone_, and keeps one thread's part whole
    mutable bool callerGone_ = false; // nobody reads what it tells any more
    mutable std::atomic<std::chrono::steady_clock::rep> lastBeat_{0};
};

// A kind of work the helper knows: what it returns is the answer.
using Work = std::function<std::string(const nlohmann::json& input, const Child& child)>;
using Kinds = std::map<std::string, Work, std::less<>>;

struct Job {
    dev_t volume = 0; // the device of the volume the work asks, as the mount table gives it
    std::string kind;
    nlohmann::json input;
};

struct Reply {
    std::optional<std::string> answer; // absent when the helper gave none
    std::vector<std::string> told;     // the parts it told before, in order, answered or not
    // No helper could be started (no descriptor or process left, no helper installed): the errno
    // of what failed; the volume was never asked.
    int error = 0;

    bool operator==(const Reply&) const = default;
};

// How long a volume given up on is not asked again, counted from the give-up.
inline constexpr double kRest = 60;
// kRest, but for a test that makes a volume answer again on purpose.
inline std::atomic<double> rest{kRest};

// Runs each job in a helper of its own, all at once, and tells what each said. A helper that goes
// `patience` seconds without a beat, a part or an answer is given up on: its stop is raised and it
// is never waited for, left to stop at its next step once its volume answers. A volume given up on
// rests: until its helper has ended, and for `rest` seconds after the give-up, a job for it starts
// no helper and gets no answer. A volume takes a second helper only while the one working on it is
// heard from, so at most one waits on a volume that stopped answering: a job for a volume busy
// otherwise waits for that helper to be heard, to end or to be given up on, and at most `patience`
// seconds, after which it gets no answer and its volume does not rest for it. A volume is its
// device, however many places it is mounted at. Helpers are reaped as they end, here or in a later
// call. Once `stop` says so, every helper sees Child::stopped(); it is asked a few times a second.
std::vector<Reply> run(const std::vector<Job>& jobs, double patience, const std::function<bool()>& stop = {});

// Helpers given up on that have not ended yet; those that ended meanwhile, answered or not, are
// reaped first.
size_t waiting();

// The helper program: beside the running program, in ../libexec/quillmere as installed and as built.
std::string helper();
// Where a program at `program` finds it.
std::string helperBeside(const std::string& program);
// Another helper, for a test whose helper knows kinds of its own; empty for the usual one.
void useHelper(std::string path);

// The helper's whole life: reads its job from standard input, does it with what its kind says and
// answers on standard output. What it exits with.
int serve(const Kinds& kinds);
// Inside the helper: one more kind's work, done now (what a look does for each place it finds).
std::string perform(const std::string& kind, const nlohmann::json& input, const Child& child);

} // namespace quillmere::WorkApart
