#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

struct GPUSnapshot {
    // The accelerator's model; absent when the machine has no graphics card at all.
    std::optional<std::string> name = std::string("GPU");
    std::optional<double> utilization;
    std::optional<double> rendererUtilization;
    std::optional<double> tilerUtilization;
    std::optional<uint64_t> memoryInUse;
    std::optional<uint64_t> memoryAllocated;
    bool perAppAvailable = false;

    bool operator==(const GPUSnapshot&) const = default;

    // No graphics card at all (a virtual machine, a server): pages say so once.
    bool isAbsent() const { return !name; }

    static GPUSnapshot empty() { return {}; }
};

} // namespace quillmere
