/*
 * Turns the kernel's interface counters into network rates, totals and a sorted list. The caller
 * reads counters on each sample and passes them to compute with the previous ones, the interval,
 * and the metadata and primary interface it looked up separately. Bytes seen on several layers are
 * counted once: virtual interfaces are dropped by name, and tunnels are listed but kept out of the
 * sums.
 */
#include "Collectors/NetworkCollector.h"

#include <algorithm>
#include <array>
#include <limits>

#include "Platform/Linux/NetDev.h"
#include "Platform/Linux/NetInterfaces.h"
#include "Platform/Linux/NetRoute.h"
#include "Utilities/Counters.h"
#include "Utilities/Saturating.h"

namespace quillmere::NetworkCollector {

namespace {

// "br" covers bridges, whose traffic the enslaved interface also counts.
constexpr std::array<std::string_view, 17> kUncountable{"lo",      "veth",  "docker", "br",    "virbr", "vnet",
                                                        "vboxnet", "vmnet", "lxcbr",  "lxdbr", "cni",   "flannel",
                                                        "cali",    "podman", "sit",   "dummy", "ifb"};
constexpr std::array<std::string_view, 7> kVPN{"tun", "wg", "ppp", "tailscale", "zt", "ipsec", "vti"};

template <size_t N>
bool hasPrefix(std::string_view name, const std::array<std::string_view, N>& prefixes) {
    // Only the start of a name is compared, so "docker" covers "docker0" and "wg" covers "wg0";
    // the order within a list does not matter.
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return name.starts_with(p); });
}

} // namespace

std::vector<InterfaceCounter> counters(const FsRoot& root) {
    std::vector<InterfaceCounter> out;
    for (auto& row : NetDev::read(root))
        out.push_back(InterfaceCounter{.name = row.name,
                                       .bytesIn = row.rxBytes,
                                       .bytesOut = row.txBytes,
                                       .isUp = NetInterfaces::isUp(row.name, root)});
    return out;
}

bool isCountable(std::string_view name) { return !hasPrefix(name, kUncountable); }

bool isVPNName(std::string_view name) { return hasPrefix(name, kVPN); }

Metadata interfaceMetadata(const FsRoot& root) {
    Metadata meta;
    for (const auto& name : NetInterfaces::names(root))
        meta[name] = InterfaceMeta{.displayName = name, .kind = NetInterfaces::kind(name, root)};
    return meta;
}

std::optional<std::string> primaryInterface(const FsRoot& root) { return NetRoute::defaultInterface(root); }

NetworkSnapshot compute(const std::vector<InterfaceCounter>& current,
                        const std::map<std::string, InterfaceCounter>& previous, double interval,
                        const Metadata& meta, const std::optional<std::string>& primary) {
    NetworkSnapshot s;
    for (const auto& c : current) {
        if (!isCountable(c.name)) continue;
        double inRate = 0, outRate = 0;
        // An interface that has just appeared keeps rates of 0, so the bytes it had already
        // counted do not show up as a burst.
        if (auto it = previous.find(c.name); it != previous.end() && interval > 0) {
            inRate = Counters::rate(c.bytesIn, it->second.bytesIn, interval);
            outRate = Counters::rate(c.bytesOut, it->second.bytesOut, interval);
        }
        std::string displayName;
        InterfaceStats::Kind kind = InterfaceStats::Kind::other;
        if (auto it = meta.find(c.name); it != meta.end()) {
            displayName = it->second.displayName;
            kind = it->second.kind;
        }
        // The name overrides the kind from the metadata. This must come before the sums, which
        // decide by kind, and it also catches a tunnel the metadata does not list yet.
        if (isVPNName(c.name)) kind = InterfaceStats::Kind::vpn;
        if (kind != InterfaceStats::Kind::vpn) {
            s.inRate += inRate;
            s.outRate += outRate;
            // The sum stops at the largest value instead of wrapping to a small total.
            s.totalIn = Saturating::add(s.totalIn, c.bytesIn);
            s.totalOut = Saturating::add(s.totalOut, c.bytesOut);
        }
        const bool isPrimary = primary && *primary == c.name;
        // Skipping after the sums loses nothing, as an interface with both counters at 0 adds
        // nothing to them.
        if (c.bytesIn == 0 && c.bytesOut == 0 && !isPrimary) continue;
        s.interfaces.push_back(InterfaceStats{.name = c.name,
                                              .displayName = displayName.empty() ? c.name : displayName,
                                              .kind = kind,
                                              .bytesIn = c.bytesIn,
                                              .bytesOut = c.bytesOut,
                                              .inRate = inRate,
                                              .outRate = outRate,
                                              .isUp = c.isUp,
                                              .isPrimary = isPrimary});
    }
    std::stable_sort(s.interfaces.begin(), s.interfaces.end(), [](const InterfaceStats& a, const InterfaceStats& b) {
        // Primary goes first whatever it carried: a primary with 10 bytes precedes another
        // interface with 5000. Among the rest equal sums keep the order of the input, because the
        // sort is stable.
        if (a.isPrimary != b.isPrimary) return a.isPrimary;
        return Saturating::add(a.bytesIn, a.bytesOut) > Saturating::add(b.bytesIn, b.bytesOut);
    });
    return s;
}

} // namespace quillmere::NetworkCollector
