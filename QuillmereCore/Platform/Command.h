#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The one way the core runs an outside tool: an absolute path and an argument vector (never a
// shell), standard input on /dev/null, standard error on /dev/null unless asked for, a time limit, and the child always reaped.
// Safe to call from several threads at once; runs share nothing.
namespace quillmere::Command {

// After the time limit the child's group gets SIGTERM, then SIGKILL this many seconds later.
inline constexpr double kTerminationGrace = 0.2;

struct Result {
    std::string output;            // standard output, raw bytes (at most the cap)
    std::optional<int> exitStatus; // exit code; absent when a signal ended the child
    std::optional<int> signal;     // the signal that ended the child, when one did
    bool timedOut = false;         // output or exit not complete by the limit; the group was killed
    bool truncated = false;        // output past the cap was read and dropped

    bool operator==(const Result&) const = default;
};

enum class StandardError {
    discard,   // to /dev/null
    intoOutput // interleaved with standard output on the one pipe
};

// Runs the executable at `path` with `arguments` (its own name is not part of them) until its
// output ends and it exits, or until `timeout` seconds after the launch. Absent when the path is
// not absolute, not an executable file, or the launch fails, with errno telling why.
// `maxOutputBytes` caps what is kept.
std::optional<Result> execute(const std::string& path, const std::vector<std::string>& arguments,
                              double timeout, std::optional<size_t> maxOutputBytes = std::nullopt,
                              StandardError standardError = StandardError::discard);

// The common form: standard output as UTF-8 text (invalid bytes replaced by U+FFFD), whatever
// the exit status; absent when `execute` is absent or timed out.
std::optional<std::string> run(const std::string& path, const std::vector<std::string>& arguments, double timeout);

} // namespace quillmere::Command
