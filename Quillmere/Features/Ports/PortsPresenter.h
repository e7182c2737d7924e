#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/SystemSnapshot.h"

// The ports page without widgets: every listening socket in port order with its owner and reach.
namespace quillmere::PortsPresenter {

inline constexpr std::string_view kSubtitle = "What is listening on this computer, and who owns it.";
inline constexpr std::string_view kCardTitle = "Listening ports";
inline constexpr std::string_view kCardSymbol = "point.3.connected.trianglepath.dotted";
inline constexpr std::string_view kNothing = "Nothing is listening.";
inline constexpr std::string_view kAllInterfaces = "All interfaces";
inline constexpr std::string_view kLocalOnly = "Local only";
inline constexpr std::string_view kStop = "Stop\u2026";

enum class Reach { allInterfaces, localOnly, address };

struct Row {
    std::string id; // the port's identity, "TCP-127.0.0.1-5432-812"
    int32_t pid = 0;
    std::string port;  // ":5432"
    std::string proto; // "TCP"
    std::string owner; // the process's name, else "pid 812"
    std::string application; // empty without an owner
    Reach reach = Reach::address;
    std::string reachText; // the badge's label, or the address itself
    bool hasOwner = false; // the "Stop…" button shows
    bool canStop = false;  // and is enabled
    std::string context;   // the confirmation's explanation
    std::string stopName;  // "Stop… postgres on port 5432": whom the button stops, for a screen reader
    bool operator==(const Row&) const = default;
};

struct View {
    std::vector<Row> rows; // none: "Nothing is listening."
    bool operator==(const View&) const = default;
};

using AppName = std::function<std::string(const std::string& appKey)>;

View present(const SystemSnapshot& snapshot, const AppName& appName);

Reach reach(const ListeningPort& port);

} // namespace quillmere::PortsPresenter
