#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::CPUInfo {

// The processor's name from /proc/cpuinfo: the first "model name" (x86) with runs of blanks
// collapsed, else the first "Hardware" (older ARM kernels); absent when neither is there.
std::optional<std::string> brand(std::string_view cpuinfo);
std::optional<std::string> readBrand(const FsRoot& root = {});

} // namespace quillmere::CPUInfo
