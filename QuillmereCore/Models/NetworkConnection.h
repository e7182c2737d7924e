#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

struct NetworkConnection {
    int32_t pid = 0;
    std::string proto; // "TCP" or "UDP"
    std::string localAddress;
    uint16_t localPort = 0;
    std::string remoteAddress;
    uint16_t remotePort = 0;
    std::string state; // "Connecting", "Established", "Closing", or "—" for UDP

    bool operator==(const NetworkConnection&) const = default;

    // "812-6000-10.0.0.2-443": protocol and local address are not part of it.
    std::string id() const;
};

} // namespace quillmere
