#pragma once

#include <array>
#include <optional>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::LoadAverage {

// The 1, 5 and 15 minute load averages of /proc/loadavg (what getloadavg reads).
std::optional<std::array<double, 3>> read(const FsRoot& root = {});

} // namespace quillmere::LoadAverage
