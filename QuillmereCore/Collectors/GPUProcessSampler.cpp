/*
 * Turns accumulated GPU nanoseconds per process into busy fractions: each sample hands a fresh
 * reading and its time to the rate tracker, scales the rates to seconds and caps them at 1.
 */
#include "Collectors/GPUProcessSampler.h"

#include <algorithm>

#include "Collectors/GPUCollector.h"

namespace quillmere {

GPUProcessSampler::GPUProcessSampler(FsRoot root)
    : reader_([root = std::move(root)] { return GPUCollector::perProcessGPUTime(root); }) {}

GPUProcessSampler::GPUProcessSampler(Reader reader) : reader_(std::move(reader)) {}

std::unordered_map<int32_t, double> GPUProcessSampler::sample(double at) {
    // An empty reader counts as a reading without processes.
    const auto rates = tracker_.rates(reader_ ? reader_() : std::unordered_map<int32_t, uint64_t>{}, at);
    std::unordered_map<int32_t, double> fractions;
    fractions.reserve(rates.size());
    // Several engines busy at once can add up past one second per second.
    for (const auto& [pid, nanosPerSecond] : rates) fractions.emplace(pid, std::min(nanosPerSecond / 1e9, 1.0));
    last_ = fractions;
    return fractions;
}

} // namespace quillmere
