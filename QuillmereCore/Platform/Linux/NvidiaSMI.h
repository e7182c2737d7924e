#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct NvidiaGPU {
    std::string name;
    std::optional<double> utilizationPercent;
    std::optional<uint64_t> memoryUsed; // bytes

    bool operator==(const NvidiaGPU&) const = default;
};

// NVIDIA's proprietary driver tells its figures only through its own tool; the GPU collector
// runs it with these arguments and this reads what it prints.
namespace NvidiaSMI {

inline constexpr std::string_view kPath = "/usr/bin/nvidia-smi";
inline constexpr double kTimeout = 2.0;
inline constexpr std::string_view kArguments[] = {"--query-gpu=name,utilization.gpu,memory.used",
                                                  "--format=csv,noheader,nounits"};

// Lines of "name, utilization %, memory used MiB" ("--format=csv,noheader,nounits"); figures the
// driver does not support ("[N/A]") are absent; lines of anything else are skipped.
std::vector<NvidiaGPU> parse(std::string_view csv);

} // namespace NvidiaSMI
} // namespace quillmere
