// The CSV of `nvidia-smi --query-gpu=name,utilization.gpu,memory.used --format=csv,noheader,nounits`.
#include "Platform/Linux/NvidiaSMI.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Parses the input as CSV rows and checks the utilization where a row has one; a row without it
// passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& gpu : NvidiaSMI::parse(fuzz::text(data, size)))
        if (gpu.utilizationPercent) fuzz::check(*gpu.utilizationPercent >= 0, "utilization is not negative");
    return 0;
}
