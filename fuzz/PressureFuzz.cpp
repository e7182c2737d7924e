// /proc/pressure/* (pressure stall information), and the memory pressure level it leads to.
#include "Platform/Linux/MemoryStatus.h"
#include "Platform/Linux/PressureStall.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto psi = PressureStall::parse(fuzz::text(data, size));
    for (int64_t available : {0, 10, 50, 100}) {
        const int64_t level = MemoryStatus::pressureLevel(psi, available);
        fuzz::check(level == 1 || level == 2 || level == 4, "a level on the kernel's scale");
    }
    return 0;
}
