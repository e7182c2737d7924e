#pragma once

#include <optional>
#include <string>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::VolumeNames {

// The file-system label whose /dev/disk/by-label link resolves to the device ("\x20" in link
// names is a space); absent when none does.
std::optional<std::string> label(const std::string& devicePath, const FsRoot& root = {});

// What a person calls the volume: its label, else "Startup Disk" for "/", else the mount
// point's last component.
std::string displayName(const std::string& mountPoint, const std::string& devicePath, const FsRoot& root = {});

} // namespace quillmere::VolumeNames
