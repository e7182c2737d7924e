#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The one way the core runs an outside tool: an absolute path and an argument vector (never a
// shell), standard input on /dev/null, standard error on /dev/null unless asked for, a time limit,
// a cap on the output kept, and the child always reaped.
// Safe to call from several threads at once; runs share nothing.
namespace quillmere::Command {

// After the time limit the child's group gets SIGTERM, then SIGKILL this many seconds later.
inline constexpr double kTerminationGrace = 0.2;

// Every run keeps at most this much of a tool's output unless its caller asks for less or more, so
// a tool that floods its pipe costs a bounded amount of memory.
inline constexpr size_t kDefaultOutputCap = 4 * 1024 * 1024;

// What a run keeps of the output: its first bytes (a document to parse, useless once cut, so the
// rest is read and dropped) or its last ones (a log whose end is what is shown).
struct OutputLimit {
    enum class Keep { head, tail };

    size_t bytes = kDefaultOutputCap;
    Keep keep = Keep::head;
};

struct Result {
    std::string output;            // standard output, raw bytes (at most the cap)
    std::optional<int> exitStatus; // exit code; absent when a signal ended the child
    std::optional<int> signal;     // the signal that ended the child, when one did
    bool timedOut = false;         // output or exit not complete by the limit; the group was killed
    bool stopped = false;          // the caller's stop came first; the group was killed
    bool truncated = false;        // output beyond the cap was read and dropped

    bool operator==(const Result&) const = default;
};

enum class StandardError {
    discard,   // to /dev/null
    intoOutput // interleaved with standard output on the one pipe
};

// Runs the executable at `path` with `arguments` (its own name is not part of them) until its
// output ends and it exits, or until `timeout` seconds after the launch. Absent when the path is
// not absolute, not an executable file, or the launch fails, with errno telling why. A stop
// requested through `stop` ends the child's group at once, as the time limit would.
std::optional<Result> execute(const std::string& path, const std::vector<std::string>& arguments,
                              double timeout, OutputLimit limit = {},
                              StandardError standardError = StandardError::discard, std::stop_token stop = {});

// The common form: standard output as UTF-8 text (invalid bytes replaced by U+FFFD), whatever
// the exit status; absent when `execute` is absent, timed out, or printed more than the default
// cap (a cut document is no reading), or was stopped.
std::optional<std::string> run(const std::string& path, const std::vector<std::string>& arguments, double timeout,
                               std::stop_token stop = {});

} // namespace quillmere::Command
