#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// The kernel's internet sockets of this network namespace by inode, from /proc/net/{tcp,tcp6,
// udp,udp6}: the only code that knows those files' format. Descriptors name their socket as
// "socket:[INODE]", so one table read serves the descriptors of every process of a scan.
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

    bool operator==(const Socket&) const = default;
};

using Table = std::unordered_map<uint64_t, Socket>;

// All four files; a missing file (no IPv6) adds nothing.
Table read(const FsRoot& root = {});
// One file's text into the table; the header and malformed lines are skipped.
void parse(std::string_view text, bool tcp, bool v6, Table& into);
// 8 (IPv4) or 32 (IPv6) hex digits, each 32-bit word printed in host byte order.
std::optional<Address> parseAddress(std::string_view hex);
// "socket:[12345]" → 12345.
std::optional<uint64_t> inodeOfLink(std::string_view target);

} // namespace SocketTable
} // namespace quillmere
