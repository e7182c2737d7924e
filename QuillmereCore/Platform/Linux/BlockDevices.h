#pragma once

#include <cstdint>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::BlockDevices {

// Whether the block device major:minor lives on removable media: its disk (the parent of a
// partition under /sys/dev/block/<major:minor>) has removable = 1, or it hangs off a USB bus.
// False when sysfs does not know the device (e.g. the anonymous devices of btrfs).
bool isEjectable(uint32_t major, uint32_t minor, const FsRoot& root = {});

} // namespace quillmere::BlockDevices
