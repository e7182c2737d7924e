#pragma once

#include <cstdint>

// Cumulative kernel counters are 64-bit and never wrap in practice: one that went back was reset
// (a device re-created, a processor brought back online) and counts as no movement.
namespace quillmere::Counters {

constexpr uint64_t delta(uint64_t current, uint64_t previous) { return current >= previous ? current - previous : 0; }

// Per second over `seconds`; 0 when the counter went back.
constexpr double rate(uint64_t current, uint64_t previous, double seconds) {
    return current >= previous ? static_cast<double>(current - previous) / seconds : 0;
}

} // namespace quillmere::Counters
