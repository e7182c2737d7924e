/*
 * Converts interface kinds to display labels and back, and picks out the primary interface.
 */
#include "Models/NetworkSnapshot.h"

#include <algorithm>

namespace quillmere {

std::string_view toString(InterfaceStats::Kind kind) {
    switch (kind) {
    case InterfaceStats::Kind::wifi: return "Wi-Fi";
    case InterfaceStats::Kind::ethernet: return "Ethernet";
    case InterfaceStats::Kind::thunderbolt: return "Thunderbolt";
    case InterfaceStats::Kind::vpn: return "VPN";
    case InterfaceStats::Kind::cellular: return "Cellular";
    case InterfaceStats::Kind::other: return "Other";
    }
    // Reached only by a value outside the enum.
    return "Other";
}

std::optional<InterfaceStats::Kind> interfaceKindFromString(std::string_view text) {
    using K = InterfaceStats::Kind;
    // Comparing through toString keeps both directions in step, but a new kind must be added here
    // too. Matching is exact: "wi-fi" gives nullopt.
    for (auto kind : {K::wifi, K::ethernet, K::thunderbolt, K::vpn, K::cellular, K::other})
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

std::optional<InterfaceStats> NetworkSnapshot::primary() const {
    // Goes by the flag, not the position. If several are flagged the first wins, and the caller
    // gets a copy that outlives the snapshot.
    auto it = std::find_if(interfaces.begin(), interfaces.end(), [](const InterfaceStats& i) { return i.isPrimary; });
    if (it == interfaces.end()) return std::nullopt;
    return *it;
}

} // namespace quillmere
