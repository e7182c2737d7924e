#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::probe {

// Fills "gpu", "battery" and "thermal" from one reading of the machine under `root`.
void addHardwareParts(nlohmann::json& out, const FsRoot& root = {}, const std::string& cpuBrand = "CPU");

// "--root DIR" points the readers at a copy of /sys and /proc (a fixture tree); else "/".
FsRoot rootFromArguments(int argc, char** argv);

} // namespace quillmere::probe
