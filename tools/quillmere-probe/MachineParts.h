#pragma once

#include <nlohmann/json.hpp>

namespace quillmere::probe {

// Reads this machine's processor, memory, disk and network twice, `seconds` apart, as one
// sampling tick would after the previous one, and stores the snapshot parts under "cpu",
// "memory", "disk" and "network" (with "interval", "macModel" and "macModelIdentifier").
void fillMachineParts(nlohmann::json& out, double seconds = 1.0);

} // namespace quillmere::probe
