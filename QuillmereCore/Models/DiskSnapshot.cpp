#include "Models/DiskSnapshot.h"

#include <algorithm>

namespace quillmere {

std::optional<VolumeInfo> DiskSnapshot::root() const {
    auto it = std::find_if(volumes.begin(), volumes.end(), [](const VolumeInfo& v) { return v.isRoot; });
    if (it == volumes.end()) return std::nullopt;
    return *it;
}

} // namespace quillmere
