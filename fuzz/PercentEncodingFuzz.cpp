// Paths in Trash info files, and names kept percent-encoded.
#include "Utilities/PercentEncoding.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = fuzz::text(data, size);
    const auto encoded = PercentEncoding::encode(bytes);
    fuzz::check(PercentEncoding::decode(encoded) == std::string(bytes), "encoding is lossless");
    PercentEncoding::decode(bytes);
    return 0;
}
