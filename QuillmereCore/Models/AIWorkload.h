#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// What one local AI server reports as loaded.
struct LoadedModels {
    std::vector<std::string> names;  // in the server's order
    std::optional<uint64_t> memory;  // total bytes; absent when unknown or 0

    bool operator==(const LoadedModels&) const = default;
};

// Keyed by the pid of the listening server that was asked.
using AIModelMap = std::map<int32_t, LoadedModels>;

// A local AI runtime process and the models it reports as loaded.
struct AIWorkload {
    int32_t pid = 0; // the identity
    std::string runtime;
    std::string processName;
    std::vector<std::string> models;
    std::optional<uint64_t> modelMemory;
    double cpu = 0;
    std::optional<double> gpu;
    uint64_t memory = 0;
    std::vector<uint16_t> ports;
    std::optional<double> uptime;
    std::optional<std::string> projectKey;

    bool operator==(const AIWorkload&) const = default;

    int32_t id() const { return pid; }
};

} // namespace quillmere
