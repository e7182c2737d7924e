#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Collectors/RateTracker.h"

namespace quillmere {

// CPU and resident size of every process from `/bin/ps -axo pid=,time=,rss=`, for the processes
// whose counters the kernel withholds from us (other users' io). procps prints whole seconds of
// CPU time, so these rates move in steps of a hundredth of a core per second of period.
class SystemProcessSampler {
public:
    struct Entry {
        double cpu = 0;   // fraction of one core
        uint64_t rss = 0; // resident bytes

        bool operator==(const Entry&) const = default;
    };
    struct Totals {
        uint64_t centis = 0; // CPU time in hundredths of a second
        uint64_t rssKB = 0;

        bool operator==(const Totals&) const = default;
    };
    using Runner = std::function<std::optional<std::string>()>;

    static constexpr const char* kToolPath = "/bin/ps";

    SystemProcessSampler(); // the real tool
    explicit SystemProcessSampler(Runner runner);
    SystemProcessSampler(const SystemProcessSampler&) = delete;
    SystemProcessSampler& operator=(const SystemProcessSampler&) = delete;

    // Runs the tool once; a failed run keeps the last entries.
    std::unordered_map<int32_t, Entry> sample(double at);

    // "  123  1:02.50  2048" lines → totals per pid; a later line of the same pid wins.
    static std::unordered_map<int32_t, Totals> parse(std::string_view text);
    // "[days-][[hh:]mm:]ss[.ff]" → centiseconds, truncated.
    static std::optional<uint64_t> parseCPUTime(std::string_view text);

    const std::unordered_map<int32_t, Entry>& last() const { return last_; }

private:
    Runner runner_;
    RateTracker<uint64_t> cpuTracker_;
    std::unordered_map<int32_t, Entry> last_;
};

} // namespace quillmere
