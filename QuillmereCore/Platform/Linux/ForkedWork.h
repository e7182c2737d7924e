#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Work on a volume that may not answer (a network file system whose server went away, a FUSE
// volume whose driver stopped), done in a child process so that nothing of ours waits on it: a
// thread asking such a volume waits for as long as it doesn't answer, and keeps its process from
// ending meanwhile; a child that waits is killed and left behind.
namespace quillmere::ForkedWork {

// Runs in the child, which is a copy of the caller made by fork: it may use what the caller set up
// before the call, and what it returns is the answer. `beat` tells the caller it is still getting
// answers from the volume; cheap enough to call at every step.
using Work = std::function<std::string(const std::function<void()>& beat)>;

struct Job {
    std::string volume; // the mount point the work asks
    Work work;
};

// Runs each job in a child of its own, all at once. An answer is absent when its child went
// `patience` seconds without a beat or an answer (the child is then killed and never waited for),
// or when a child given up on earlier for the same volume has still not ended: at most one child
// waits on a volume at a time. Children are reaped as they end, here or in a later call.
std::vector<std::optional<std::string>> run(const std::vector<Job>& jobs, double patience);

// Children given up on that have not ended yet; those that ended meanwhile, answered or not, are
// reaped first.
size_t waiting();

} // namespace quillmere::ForkedWork
