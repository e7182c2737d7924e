#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::PCIIDs {

// "<vendor> <device>" from /usr/share/misc/pci.ids; absent when either is not listed. The file
// is large, so answers (found or not) are kept for the life of the process.
std::optional<std::string> name(uint16_t vendor, uint16_t device, const FsRoot& root = {});

// The same over the file's text.
std::optional<std::string> lookup(std::string_view text, uint16_t vendor, uint16_t device);

} // namespace quillmere::PCIIDs
