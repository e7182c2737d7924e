// /proc/net/dev.
#include "Platform/Linux/NetDev.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Parses the input as the whole table; a name must not be empty or keep the colon that follows it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& entry : NetDev::parse(fuzz::text(data, size)))
        fuzz::check(!entry.name.empty() && entry.name.find(':') == std::string::npos, "an interface name");
    return 0;
}
