#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/SystemSnapshot.h"

// The projects page without widgets: a card per project with its figures and servers, the servers
// that belong to no project, and the container engine's containers while it answers.
namespace quillmere::ProjectsPresenter {

inline constexpr std::string_view kSubtitle =
    "Development servers and tools grouped by the project folder they run from.";
inline constexpr std::string_view kEmptyTitle = "No active projects";
inline constexpr std::string_view kEmptySymbol = "folder.badge.gearshape";
inline constexpr std::string_view kEmptyMessage =
    "Start a dev server (npm, Vite, Next.js, Python, Docker\u2026) and it will appear here.";
inline constexpr std::string_view kProjectSymbol = "folder";
inline constexpr std::string_view kOthersTitle = "Other development servers";
inline constexpr std::string_view kOthersSymbol = "terminal";
inline constexpr std::string_view kContainersTitle = "Docker containers";
inline constexpr std::string_view kContainersSymbol = "shippingbox";
inline constexpr std::string_view kNoContainers = "No containers running.";
inline constexpr std::string_view kStop = "Stop\u2026";
inline constexpr std::string_view kShowInFiles = "Show in Files";
inline constexpr std::string_view kStopAll = "Stop all servers\u2026";

struct Stat {
    std::string label;
    std::string value;
    bool operator==(const Stat&) const = default;
};

// A development server's row; its "Stop…" is always enabled (ProcessActions refuses what it must).
struct ServerRow {
    int32_t pid = 0; // the identity
    std::string name;
    std::string activity;
    std::optional<std::string> idle; // the badge, "Idle 2h 5m"; never on the other servers' rows
    std::string memory;
    std::string stopName; // "Stop… vite on port 5173": which server its button stops, for a screen reader
    bool operator==(const ServerRow&) const = default;
};

struct ProjectCard {
    std::string key; // the identity
    std::string title;
    std::string kinds; // "Vite · Node"
    std::vector<Stat> stats;
    std::string rootPath;
    std::vector<ServerRow> servers;
    bool stopAll = false; // two servers or more
    bool operator==(const ProjectCard&) const = default;
};

struct ContainerRow {
    std::string id; // the identity
    std::string name;
    std::string image;
    std::string ports; // "8080→80, 8443→443"
    std::string status;
    bool operator==(const ContainerRow&) const = default;
};

struct View {
    bool empty = true; // no project and no server: the empty state
    std::vector<ProjectCard> projects;
    std::vector<ServerRow> others;                       // no card when empty
    std::optional<std::vector<ContainerRow>> containers; // absent: no card (no engine, or it did not answer)
    bool operator==(const View&) const = default;
};

// `now` measures how long each project has been running.
View present(const SystemSnapshot& snapshot, Date now);

// ":3000 :5173"; "—" without ports.
std::string ports(const std::vector<uint16_t>& ports);

} // namespace quillmere::ProjectsPresenter
