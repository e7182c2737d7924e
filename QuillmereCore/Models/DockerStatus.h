#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct DockerContainer {
    std::string id; // first 12 characters of the engine's id
    std::string name;
    std::string image;
    std::string state;
    std::string status;
    std::vector<std::string> ports; // distinct mappings, sorted as text
    std::optional<std::string> project;

    bool operator==(const DockerContainer&) const = default;
};

// The result of one container-engine probe.
struct DockerStatus {
    std::optional<std::string> socketPath;
    bool reachable = false;
    std::vector<DockerContainer> containers;
    std::optional<std::string> error;

    bool operator==(const DockerStatus&) const = default;

    // No engine socket on this machine.
    static DockerStatus unavailable() { return {}; }
};

} // namespace quillmere
