#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// The kernel's internet sockets of this network namespace by inode: the only code that knows the
// formats they come in. On the live system they come from the kernel's socket diagnostics
// (netlink), which can hand over the listening sockets alone without walking every connection;
// under a fixture root, or where netlink is refused, from /proc/net/{tcp,tcp6,udp,udp6}.
// Descriptors name their socket as "socket:[INODE]", so one table read serves the descriptors
// of every process of a scan.
namespace SocketTable {

struct Address {
    bool v6 = false;
    std::array<uint8_t, 16> bytes{}; // network order; the first 4 for IPv4

    bool operator==(const Address&) const = default;
};

struct Socket {
    bool tcp = true;
    Address local;
    uint16_t localPort = 0;
    Address remote;
    uint16_t remotePort = 0;
    uint8_t state = 0; // the kernel's TCP state number (0x0A listen); UDP uses 7 (unconnected) and 1
    uint32_t uid = 0;  // the user that made it

    bool operator==(const Socket&) const = default;

    // A TCP socket in the listen state, or an unconnected UDP socket with a local port.
    bool isListening() const { return tcp ? state == 0x0A : localPort != 0 && remotePort == 0; }
};

using Table = std::unordered_map<uint64_t, Socket>;

// TCP and UDP over IPv4 and IPv6; a missing family (no IPv6) adds nothing. `listeningOnly` keeps
// the listening sockets alone (isListening).
Table read(const FsRoot& root = {}, bool listeningOnly = false);
// The same from /proc/net's four files alone.
Table readFiles(const FsRoot& root = {}, bool listeningOnly = false);
// One file's text into the table; the header and malformed lines are skipped.
void parse(std::string_view text, bool tcp, bool v6, Table& into);
// 8 (IPv4) or 32 (IPv6) hex digits, each 32-bit word printed in host byte order.
std::optional<Address> parseAddress(std::string_view hex);
// "socket:[12345]" → 12345.
std::optional<uint64_t> inodeOfLink(std::string_view target);

} // namespace SocketTable
} // namespace quillmere
