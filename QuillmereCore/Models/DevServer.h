#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// A development server process with listening ports.
struct DevServer {
    int32_t pid = 0; // the identity
    std::string name;
    std::string kind;
    std::vector<uint16_t> ports;
    uint64_t memory = 0;
    double cpu = 0;
    double uptime = 0;
    std::optional<double> idleFor;
    bool isIdle = false;
    std::string activity;
    std::optional<std::string> projectKey;

    bool operator==(const DevServer&) const = default;

    int32_t id() const { return pid; }
};

} // namespace quillmere
