// The output of `ps -axo pid=,time=,rss=`, read twice as two ticks apart.
#include <cmath>
#include <string>

#include "Collectors/SystemProcessSampler.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string output(fuzz::text(data, size));
    SystemProcessSampler::parse(output);
    SystemProcessSampler::parseCPUTime(output);
    // The first tick sees every process at zero, the second as the input says.
    bool second = false;
    SystemProcessSampler sampler([&]() -> std::optional<std::string> {
        if (!second) return std::string("1 0:00 0\n");
        return output;
    });
    sampler.sample(100.0);
    second = true;
    for (const auto& [pid, entry] : sampler.sample(102.0))
        fuzz::check(std::isfinite(entry.cpu) && entry.cpu >= 0, "a finite, non-negative CPU share");
    return 0;
}
