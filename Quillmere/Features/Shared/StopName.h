#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Intelligence/Wording.h"

namespace quillmere {

// What a screen reader hears of a row's "Stop…" button: every row's reads the same, so its name
// also says what it stops and where that listens ("Stop… vite on port 5173").
inline std::string stopName(std::string_view title, const std::string& process, const std::vector<uint16_t>& ports) {
    std::string name = std::string(title) + " " + process;
    if (!ports.empty()) name += (ports.size() == 1 ? " on port " : " on ports ") + Wording::joinedPorts(ports, ", ");
    return name;
}

} // namespace quillmere
