// /proc/PID/fdinfo of a DRM client: identity and engine time.
#include "Platform/Linux/DRMClients.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Parses the input and checks that the device name is a view lying wholly inside it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    const auto usage = DRMClients::parseFdinfo(text);
    // An empty name passes first, as its data pointer need not lie in the text.
    fuzz::check(usage.pdev.empty() || (usage.pdev.data() >= text.data() &&
                                       usage.pdev.data() + usage.pdev.size() <= text.data() + text.size()),
                "the device name points into the text");
    return 0;
}
