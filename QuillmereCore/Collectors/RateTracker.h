#pragma once

#include <cstdint>
#include <unordered_map>

namespace quillmere {

// Per-second rates from cumulative per-process counters. A pid gets a rate only from its second
// reading on: a first sighting, a counter that went back or a time that did not advance gives no
// entry at all, and the new value becomes the baseline. Pids missing from a reading are forgotten.
template <typename T>
struct RateTracker {
    struct Reading {
        T value{};
        double time = 0;

        bool operator==(const Reading&) const = default;
    };
    std::unordered_map<int32_t, Reading> previous;

    std::unordered_map<int32_t, double> rates(const std::unordered_map<int32_t, T>& counters, double at) {
        std::unordered_map<int32_t, double> result;
        std::unordered_map<int32_t, Reading> next;
        result.reserve(counters.size());
        next.reserve(counters.size());
        for (const auto& [pid, value] : counters) {
            auto it = previous.find(pid);
            if (it != previous.end() && it->second.time < at && value >= it->second.value)
                result.emplace(pid, static_cast<double>(value - it->second.value) / (at - it->second.time));
            next.emplace(pid, Reading{value, at});
        }
        previous = std::move(next);
        return result;
    }
};

} // namespace quillmere
