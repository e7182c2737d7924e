#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "Models/GPUSnapshot.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/NvidiaSMI.h"

// The graphics accelerator's load and memory: amdgpu from sysfs, NVIDIA's proprietary driver
// through nvidia-smi when installed. Figures the driver does not expose stay absent.
namespace quillmere::GPUCollector {

// Of several accelerators the busiest is reported (the first on a tie). Without any that
// reports figures, the name is the first card's, figures absent; without any card, the name is
// absent too (never the processor's: a server's CPU brand under "GPU" reads as a graphics chip).
GPUSnapshot read(const FsRoot& root = {});
// The same with NVIDIA's figures read beforehand: the engine reads them beside its tick, since
// nvidia-smi may hang on a driver in trouble.
GPUSnapshot read(const FsRoot& root, const std::vector<NvidiaGPU>& nvidia);

// Whether nvidia-smi is installed (under root).
bool hasNvidiaTool(const FsRoot& root = {});
// What nvidia-smi reports; empty without it or when it fails. Blocks while it runs (2 s at most,
// less when `stop` is requested first).
std::vector<NvidiaGPU> nvidiaGPUs(const FsRoot& root = {}, std::stop_token stop = {});

// Accumulated GPU engine nanoseconds per process id, for the per-process GPU sampler. Empty,
// without looking at any process, when no card's driver publishes per-client time.
std::unordered_map<int32_t, uint64_t> perProcessGPUTime(const FsRoot& root = {});

} // namespace quillmere::GPUCollector
