// /proc/diskstats.
#include "Platform/Linux/DiskStats.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Parses the input as the whole table and checks each entry's name; a table without entries
// passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& entry : DiskStats::parse(fuzz::text(data, size)))
        fuzz::check(!entry.name.empty(), "a device has a name");
    return 0;
}
