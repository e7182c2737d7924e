// /proc/cpuinfo: the processor's name.
#include "Platform/Linux/CPUInfo.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Holds a name that is found to be trimmed and free of double blanks; finding none is accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto brand = CPUInfo::brand(fuzz::text(data, size))) {
        // Emptiness is tested first, as front and back of an empty string are undefined.
        fuzz::check(!brand->empty() && brand->front() != ' ' && brand->back() != ' ', "a trimmed name");
        fuzz::check(brand->find("  ") == std::string::npos, "blanks collapsed");
    }
    return 0;
}
