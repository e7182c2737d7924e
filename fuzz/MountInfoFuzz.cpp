// /proc/self/mountinfo, and the volumes chosen from it.
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountedVolumes.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Parses the input as a mount table, classifies its mounts and selects volumes, then decodes the
// raw input as escaped text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    const auto mounts = MountInfo::parse(text);
    for (const auto& m : mounts) {
        MountInfo::isNetworkOrFuse(m.fsType);
        MountInfo::isPseudo(m.fsType);
        MountedVolumes::isHiddenMountPoint(m.mountPoint);
    }
    const auto volumes = MountedVolumes::select(mounts);
    fuzz::check(volumes.size() <= mounts.size(), "volumes come from the mounts");
    // An escape such as \040 spends four characters on one byte, so the result may match the
    // input's size but not pass it.
    fuzz::check(MountInfo::decodeEscapes(text).size() <= size, "decoding never grows the text");
    return 0;
}
