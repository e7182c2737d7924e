#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// An instant: seconds since the Unix epoch (UTC).
using Date = double;

namespace Clock {
// Wall-clock time now.
Date now();
}

namespace Monotonic {
// Seconds on CLOCK_BOOTTIME: never steps with the wall clock and keeps counting
// through suspend, so intervals, sleeps and cooldowns measured on it stay honest.
double now();
}

namespace ThreadCPU {
// CPU seconds the calling thread has used: the work it did, whatever else the machine runs.
double now();
}

namespace ISO8601 {
// "2026-12-14T05:08:39Z": whole seconds, UTC; fractions are truncated.
std::string format(Date date);
// Accepts "YYYY-MM-DDThh:mm:ssZ", optional fractional seconds, and a "Z" or ±hh:mm offset.
std::optional<Date> parse(std::string_view text);
}

} // namespace quillmere
