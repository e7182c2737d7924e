#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Work on a volume that may not answer (a network file system whose server went away, a FUSE
// volume whose driver stopped), done in a child process so that nothing of ours waits on it: a
// thread asking such a volume waits for as long as it doesn't answer, and keeps its process from
// ending meanwhile; a child that waits is killed and left behind.
namespace quillmere::ForkedWork {

// What the work tells its caller from the child as it goes.
class Child {
public:
    Child(int pipe, const std::atomic<bool>* stop) : pipe_(pipe), stop_(stop) {}

    // It is still getting answers from the volume; cheap enough to call at every step.
    void beat() const;
    // A part of the answer, which the caller keeps however the child ends: what was done before
    // the volume stopped answering.
    void tell(const std::string& part) const;
    // The caller asks the work to stop at its next step (the program quits): what it does then is
    // its own to say.
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

private:
    int pipe_;
    const std::atomic<bool>* stop_;
    mutable std::chrono::steady_clock::time_point lastBeat_{};
};

// Runs in the child, which is a copy of the caller made by fork: it may use what the caller set up
// before the call, and what it returns is the answer.
using Work = std::function<std::string(const Child& child)>;

struct Job {
    std::string volume; // the mount point the work asks
    Work work;
};

struct Reply {
    std::optional<std::string> answer; // absent when the child gave none
    std::vector<std::string> told;     // the parts it told before, in order, answered or not
    // No child could be made (no descriptor or process left): the errno of the pipe or the fork
    // that failed; the volume was never asked.
    int error = 0;

    bool operator==(const Reply&) const = default;
};

// How long a volume given up on is not asked again, counted from the give-up.
inline constexpr double kRest = 60;
// kRest, but for a test that makes a volume answer again on purpose.
inline std::atomic<double> rest{kRest};

// Runs each job in a child of its own, all at once, and tells what each said. A child that goes
// `patience` seconds without a beat, a part or an answer is given up on: killed and never waited
// for. A volume given up on rests: until its child has ended, and for `rest` seconds after the
// give-up, a job for it makes no child and gets no answer. A volume takes a second child only
// while the one working on it is heard from, so at most one waits on a volume that stopped
// answering: a job for a volume busy otherwise waits for that child to be heard, to end or to be
// given up on, and at most `patience` seconds, after which it gets no answer and its volume does
// not rest for it. Children are reaped as they end, here or in a later call.
// Once `stop` says so, every child sees Child::stopped(); it is asked a few times a second.
std::vector<Reply> run(const std::vector<Job>& jobs, double patience, const std::function<bool()>& stop = {});

// Children given up on that have not ended yet; those that ended meanwhile, answered or not, are
// reaped first.
size_t waiting();

} // namespace quillmere::ForkedWork
