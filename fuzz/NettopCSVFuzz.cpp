// The per-process network tool's CSV (the tool is missing on Linux; its parser is kept).
#include "Collectors/NettopSampler.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NettopSampler::parse(fuzz::text(data, size));
    return 0;
}
