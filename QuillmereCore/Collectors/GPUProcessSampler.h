#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "Collectors/RateTracker.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// Each process's share of the graphics engines, from the GPU nanoseconds its DRM clients have
// accumulated (the GPU collector's per-process reading).
class GPUProcessSampler {
public:
    // Accumulated GPU nanoseconds per pid.
    using Reader = std::function<std::unordered_map<int32_t, uint64_t>()>;

    explicit GPUProcessSampler(FsRoot root = {});
    explicit GPUProcessSampler(Reader reader);
    GPUProcessSampler(const GPUProcessSampler&) = delete;
    GPUProcessSampler& operator=(const GPUProcessSampler&) = delete;

    // Busy fraction 0…1 per pid that has a rate (from its second reading on).
    std::unordered_map<int32_t, double> sample(double at);

    const std::unordered_map<int32_t, double>& last() const { return last_; }

private:
    Reader reader_;
    RateTracker<uint64_t> tracker_;
    std::unordered_map<int32_t, double> last_;
};

} // namespace quillmere
