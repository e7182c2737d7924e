#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "Platform/Linux/FsRoot.h"

namespace quillmere::DRMClients {

// Accumulated GPU engine time (ns) per process, from /proc/PID/fdinfo of every open /dev/dri
// file. A DRM client (drm-pdev, drm-client-id) shared through dup or fork counts once, for the
// lowest pid that holds it. Other users' processes are unreadable and left out.
std::unordered_map<int32_t, uint64_t> gpuTime(const FsRoot& root = {});

struct ClientUsage {
    std::string_view pdev;
    std::optional<uint64_t> clientId;
    uint64_t engineNanoseconds = 0;
};

// One fdinfo text: the client's identity and the sum of its drm-engine-* lines.
ClientUsage parseFdinfo(std::string_view text);

} // namespace quillmere::DRMClients
