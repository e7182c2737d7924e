#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/NetworkSnapshot.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// One interface's cumulative byte counters.
struct InterfaceCounter {
    std::string name;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    bool isUp = false;

    bool operator==(const InterfaceCounter&) const = default;
};

// Builds the network part of a sample. Stateless: the sampling engine keeps the previous
// counters (by interface name) with their time, and refreshes the metadata and the primary
// interface on its own slower cadence.
namespace NetworkCollector {

struct InterfaceMeta {
    std::string displayName;
    InterfaceStats::Kind kind = InterfaceStats::Kind::other;

    bool operator==(const InterfaceMeta&) const = default;
};

using Metadata = std::map<std::string, InterfaceMeta>;

// Every interface of /proc/net/dev in file order, uncountable ones included; empty on failure.
std::vector<InterfaceCounter> counters(const FsRoot& root = {});

// False for loopback, container, virtual-machine and bridge interfaces, whose traffic a real
// interface already carries (or which carry none off the machine).
bool isCountable(std::string_view name);
// Names of tunnel interfaces; their traffic also crosses the real interface beneath them.
bool isVPNName(std::string_view name);

// Display name and kind of every interface the kernel knows. Every 30 s is often enough.
Metadata interfaceMetadata(const FsRoot& root = {});
// The interface of the IPv4 default route, or absent.
std::optional<std::string> primaryInterface(const FsRoot& root = {});

// Rates over interval (0 without a previous reading, for a non-positive interval or a counter
// that went down); totals over countable interfaces that are not VPN tunnels. Listed: the
// countable interfaces that carried traffic, and the primary one; primary first, then by
// bytes carried, most first.
NetworkSnapshot compute(const std::vector<InterfaceCounter>& current,
                        const std::map<std::string, InterfaceCounter>& previous, double interval,
                        const Metadata& meta, const std::optional<std::string>& primary);

} // namespace NetworkCollector
} // namespace quillmere
