#pragma once

#include <optional>

#include "Platform/Linux/FsRoot.h"
#include "Utilities/Time.h"

namespace quillmere::Sysctl {

// Boot time from /proc/stat "btime" (whole seconds since the epoch).
std::optional<Date> bootTime(const FsRoot& root = {});

} // namespace quillmere::Sysctl
