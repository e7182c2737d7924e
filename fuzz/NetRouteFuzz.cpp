// /proc/net/route: the interface of the default route.
#include "Platform/Linux/NetRoute.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto name = NetRoute::parseDefaultInterface(fuzz::text(data, size)))
        fuzz::check(!name->empty(), "an interface name");
    return 0;
}
