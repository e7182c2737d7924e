#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Collectors/RateTracker.h"

namespace quillmere {

// Per-process network rates from the nettop tool's byte totals. Linux has no such tool and no
// unprivileged per-process byte counter, so on Linux the sampler reports itself unavailable; the
// parser is kept for the tool's CSV form.
class NettopSampler {
public:
    struct Rates {
        double inRate = 0;  // bytes per second
        double outRate = 0; // bytes per second

        bool operator==(const Rates&) const = default;
    };
    struct Totals {
        uint64_t bytesIn = 0;
        uint64_t bytesOut = 0;

        bool operator==(const Totals&) const = default;
    };
    // One run of the tool: its output, or absent when it is missing, fails or overruns.
    using Runner = std::function<std::optional<std::string>()>;

    static constexpr const char* kToolPath = "/usr/bin/nettop";

    // The real tool; unavailable from the start when it is not installed.
    NettopSampler();
    explicit NettopSampler(Runner runner);
    NettopSampler(const NettopSampler&) = delete;
    NettopSampler& operator=(const NettopSampler&) = delete;

    // Runs the tool once. A failed run keeps the trackers and serves the last rates again.
    std::unordered_map<int32_t, Rates> sample(double at);

    // The tool's CSV (a header line, then "name.pid,bytes in,bytes out,…") → totals per pid;
    // lines of the same pid add up, lines of another shape are skipped.
    static std::unordered_map<int32_t, Totals> parse(std::string_view text);

    const std::unordered_map<int32_t, Rates>& lastRates() const { return lastRates_; }
    bool isAvailable() const { return isAvailable_; }

private:
    Runner runner_;
    RateTracker<uint64_t> inTracker_;
    RateTracker<uint64_t> outTracker_;
    std::unordered_map<int32_t, Rates> lastRates_;
    bool isAvailable_ = true;
};

} // namespace quillmere
