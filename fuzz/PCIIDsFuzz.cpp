// /usr/share/misc/pci.ids: a vendor's and a device's names.
#include "Platform/Linux/PCIIDs.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Takes the input as the id list and looks up three fixed pairs, dropping the names: only a crash
// counts here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    for (auto [vendor, device] : {std::pair<uint16_t, uint16_t>{0x1002, 0x73bf}, {0x10de, 0x2684}, {0, 0}})
        PCIIDs::lookup(text, vendor, device);
    return 0;
}
