#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::NetRoute {

// The interface of the IPv4 default route in /proc/net/route: destination and mask 0, flag
// RTF_UP; the lowest metric wins, the first row among equals. Absent without a default route.
std::optional<std::string> parseDefaultInterface(std::string_view text);
std::optional<std::string> defaultInterface(const FsRoot& root = {});

} // namespace quillmere::NetRoute
