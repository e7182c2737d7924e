#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

struct GPUSnapshot {
    std::string name = "GPU";
    std::optional<double> utilization;
    std::optional<double> rendererUtilization;
    std::optional<double> tilerUtilization;
    std::optional<uint64_t> memoryInUse;
    std::optional<uint64_t> memoryAllocated;
    bool perAppAvailable = false;

    bool operator==(const GPUSnapshot&) const = default;

    static GPUSnapshot empty() { return {}; }
};

} // namespace quillmere
