/*
 * Holds network rates and totals, overall and per interface, with the conversion of interface
 * kinds to and from labels. The overall figures are stored separately and not summed from the list
 * here.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct InterfaceStats {
    // Raw values are the display labels.
    enum class Kind { wifi, ethernet, thunderbolt, vpn, cellular, other };

    std::string name; // kernel interface name; the identity
    std::string displayName;
    Kind kind = Kind::other;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    double inRate = 0;
    double outRate = 0;
    bool isUp = false;
    bool isPrimary = false;

    bool operator==(const InterfaceStats&) const = default;

    const std::string& id() const { return name; }
};

// These labels are also what interfaceKindFromString accepts, so rewording one stops text saved
// with the old label from being read.
std::string_view toString(InterfaceStats::Kind kind);
std::optional<InterfaceStats::Kind> interfaceKindFromString(std::string_view text);

struct NetworkSnapshot {
    double inRate = 0;
    double outRate = 0;
    uint64_t totalIn = 0;
    uint64_t totalOut = 0;
    std::vector<InterfaceStats> interfaces; // primary first

    bool operator==(const NetworkSnapshot&) const = default;

    // Empty when no interface is flagged, as in a default snapshot, so check before use.
    std::optional<InterfaceStats> primary() const;

    static NetworkSnapshot empty() { return {}; }
};

} // namespace quillmere
