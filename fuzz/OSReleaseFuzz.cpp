// /etc/os-release.
#include "Platform/Linux/OSRelease.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Parses the input into pairs and checks the keys alone; the values may hold anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& [key, value] : OSRelease::parse(fuzz::text(data, size)))
        fuzz::check(!key.empty() && key.find_first_of("=\n") == std::string::npos, "keys are one word");
    return 0;
}
