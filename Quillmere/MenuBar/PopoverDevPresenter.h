/*
 * Declares the text rows and fixed wording for development servers and local AI runtimes. present
 * builds a whole View by value from the two lists, and the defaulted comparisons let a caller tell
 * whether anything displayed has changed.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Models/AIWorkload.h"
#include "Models/DevServer.h"

namespace quillmere::PopoverDevPresenter {

// Caps the servers only; present adds no row or note for those left out.
inline constexpr size_t kServerRows = 8;
inline constexpr std::string_view kNothingRunning = "No development servers or local AI runtimes are running.";
inline constexpr std::string_view kServersHeading = "Dev servers";
inline constexpr std::string_view kAIHeading = "Local AI";
inline constexpr std::string_view kIdle = "Idle";
inline constexpr std::string_view kOpenProjects = "Open Projects";

struct ServerRow {
    int32_t pid = 0; // the identity
    std::string name;
    // Just the kind when the server has no ports.
    std::string detail; // "node · :3000, :3001"
    std::string memory;
    bool idle = false;

    bool operator==(const ServerRow&) const = default;
};

struct WorkloadRow {
    int32_t pid = 0; // the identity
    std::string runtime;
    std::string models; // "No model loaded" without any
    std::string memory;

    bool operator==(const WorkloadRow&) const = default;
};

struct View {
    // True only when both input lists are empty.
    bool nothingRunning = false;
    std::vector<ServerRow> servers;     // the first eight, in the snapshot's order
    std::vector<WorkloadRow> workloads; // every one

    bool operator==(const View&) const = default;
};

View present(const std::vector<DevServer>& servers, const std::vector<AIWorkload>& workloads);

} // namespace quillmere::PopoverDevPresenter
