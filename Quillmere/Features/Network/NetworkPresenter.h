#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Shared/MetricParts.h"
#include "History/DailyUsage.h"
#include "Models/SystemSnapshot.h"

// The network page without widgets: download and upload rates and totals, the interfaces that
// are up, the applications with the most traffic and the established connections of the user's
// own processes. Rates follow the user's rate unit.
namespace quillmere::NetworkPresenter {

inline constexpr MetricParts::CardHead kThroughputCard{"Throughput", "network", true};
inline constexpr MetricParts::CardHead kInterfacesCard{"Interfaces", "antenna.radiowaves.left.and.right", false};
inline constexpr MetricParts::CardHead kAppsCard{"By application", "app.badge", false};
inline constexpr MetricParts::CardHead kConnectionsCard{"Connections", "point.3.connected.trianglepath.dotted", false};
inline constexpr size_t kAppRows = 10;
inline constexpr size_t kConnectionRows = 15;
inline constexpr std::string_view kConnectionsNote =
    "Only endpoints and states are shown; Quillmere never captures packet contents.";

struct Interface {
    std::string name; // the identity
    std::string displayName;
    bool primary = false; // drawn semibold
    std::string detail;   // "wlan0 · Wi-Fi"; the kind alone when the display name is the name
    std::string rates;    // "↓ 1.2 MB/s  ↑ 30 KB/s"
    bool operator==(const Interface&) const = default;
};

struct Connection {
    std::string id; // the identity
    std::string process;
    std::string remote; // "93.184.216.34:443"
    bool operator==(const Connection&) const = default;
};

struct View {
    std::optional<std::string> subtitle; // the primary interface and its kind
    MetricParts::Figure download;
    MetricParts::Figure upload;
    std::vector<MetricParts::Stat> totals; // today and since launch
    std::vector<Interface> interfaces;     // those that are up, in the snapshot's order
    std::optional<std::string> appsNote;   // per-application figures were not read
    std::vector<MetricParts::AppRow> apps; // at most ten with traffic, busiest first
    std::vector<Connection> connections;   // at most fifteen established ones
    std::optional<std::string> noConnections;
    bool operator==(const View&) const = default;
};

View present(const SystemSnapshot& snapshot, const DailyUsage& daily, const Totals& sinceLaunch);

// The primary interface's name, with its kind unless the name already says it; none without one.
std::optional<std::string> subtitle(const NetworkSnapshot& network);
// Download and upload over the last minutes.
MetricParts::Chart chart();

} // namespace quillmere::NetworkPresenter
