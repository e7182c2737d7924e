/*
 * Carries one project's totals and lists as plain values, which to_json later writes out key by
 * key.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Models/DevServer.h"
#include "Utilities/Time.h"

namespace quillmere {

// The processes of one software project.
struct ProjectSnapshot {
    std::string key; // the identity
    std::string name;
    std::string rootPath;
    std::vector<int32_t> pids;
    std::vector<uint16_t> ports;
    std::vector<std::string> kinds;
    double cpu = 0;
    uint64_t memory = 0;
    double diskReadRate = 0;
    double diskWriteRate = 0;
    double netInRate = 0;
    double netOutRate = 0;
    std::vector<DevServer> servers;
    std::optional<Date> oldestStart;

    // Compares field by field, rates included, so a NaN in one makes a snapshot unequal even to
    // itself.
    bool operator==(const ProjectSnapshot&) const = default;

    const std::string& id() const { return key; }
};

} // namespace quillmere
