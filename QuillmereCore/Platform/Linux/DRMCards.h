#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// One /sys/class/drm/cardN (connectors such as "card0-DP-1" and render nodes are not cards).
struct DRMCard {
    long index = 0;
    std::string folder;
    std::string driver; // basename of device/driver: "amdgpu", "i915", "nvidia"…; may be empty
    std::optional<uint16_t> vendorId, deviceId;

    bool operator==(const DRMCard&) const = default;
};

// What the driver tells about its load; amdgpu is the one that tells it through sysfs.
struct DRMStatistics {
    double busyPercent = 0;
    std::optional<uint64_t> vramUsed;

    bool operator==(const DRMStatistics&) const = default;
};

namespace DRMCards {

std::vector<DRMCard> list(const FsRoot& root = {});

// Absent when the card has no busy figure. A runtime-suspended card is idle by definition and
// is not asked (asking would wake it up).
std::optional<DRMStatistics> statistics(const DRMCard& card);

// Whether the driver publishes per-client engine time in fdinfo.
bool hasClientStatistics(const std::string& driver);

} // namespace DRMCards
} // namespace quillmere
