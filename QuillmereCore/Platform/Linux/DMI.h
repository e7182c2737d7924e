#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

// The firmware's description of a PC (/sys/class/dmi/id).
namespace quillmere::DMI {

// One field ("product_name", "sys_vendor", "product_version"), trimmed; absent when the file
// is missing, unreadable or blank.
std::optional<std::string> field(std::string_view name, const FsRoot& root = {});

// Values vendors leave in fields they never filled in.
bool isPlaceholder(std::string_view value);

} // namespace quillmere::DMI
