#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

// The machine's own description of itself, from the firmware's device tree (ARM boards, some
// RISC-V and PowerPC machines). PCs describe themselves through DMI instead (Platform/Linux/DMI.h).
namespace quillmere::IORegistry {

// The device tree's "model": the bytes before the first NUL, decoded as UTF-8 with invalid
// sequences replaced. May be empty. Absent when the machine has no device tree.
std::optional<std::string> productName(const FsRoot& root = {});

// Text up to the first NUL byte, each ill-formed UTF-8 sequence replaced by one U+FFFD.
std::string decodeProductName(std::string_view bytes);

} // namespace quillmere::IORegistry
