/*
 * Computes a volume's used space and fraction, and finds the root volume.
 */
#include "Models/DiskSnapshot.h"

#include <algorithm>

namespace quillmere {

uint64_t VolumeSpace::used(uint64_t total, uint64_t available, std::optional<uint64_t> usedSpace) {
    if (usedSpace) return std::min(*usedSpace, total);
    // Unsigned subtraction would wrap to a huge number if available exceeded total.
    return available > total ? 0 : total - available;
}

double VolumeSpace::usedFraction(uint64_t total, uint64_t available, std::optional<uint64_t> usedSpace) {
    const double inUse = static_cast<double>(used(total, available, usedSpace));
    // Reserved blocks drop out of the divisor: total 100, used 75 and available 20 give 75 / 95,
    // about 0.79, not 0.75.
    const double whole = inUse + static_cast<double>(std::min(available, total));
    return whole == 0 ? 0 : inUse / whole;
}

std::optional<VolumeInfo> DiskSnapshot::root() const {
    auto it = std::find_if(volumes.begin(), volumes.end(), [](const VolumeInfo& v) { return v.isRoot; });
    if (it == volumes.end()) return std::nullopt;
    return *it;
}

} // namespace quillmere
