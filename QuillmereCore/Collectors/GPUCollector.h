#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Models/GPUSnapshot.h"
#include "Platform/Linux/FsRoot.h"

// The graphics accelerator's load and memory: amdgpu from sysfs, NVIDIA's proprietary driver
// through nvidia-smi when installed. Figures the driver does not expose stay absent.
namespace quillmere::GPUCollector {

// Of several accelerators the busiest is reported (the first on a tie). Without any that
// reports figures, the name falls back to `cpuBrand` (integrated graphics share the CPU's name).
GPUSnapshot read(const std::string& cpuBrand, const FsRoot& root = {});

// Accumulated GPU engine nanoseconds per process id, for the per-process GPU sampler. Empty,
// without looking at any process, when no card's driver publishes per-client time.
std::unordered_map<int32_t, uint64_t> perProcessGPUTime(const FsRoot& root = {});

} // namespace quillmere::GPUCollector
