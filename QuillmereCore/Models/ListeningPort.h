#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

// A TCP socket in the listen state, or an unconnected UDP socket with a local port.
struct ListeningPort {
    uint16_t port = 0;
    std::string address; // "*" for the wildcard address
    std::string proto;   // "TCP" or "UDP"
    int32_t pid = 0;

    bool operator==(const ListeningPort&) const = default;

    // "TCP-127.0.0.1-5432-812"
    std::string id() const;
    bool isLoopback() const;
    bool isWildcard() const;
};

} // namespace quillmere
