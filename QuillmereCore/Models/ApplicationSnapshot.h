/*
 * Plain record of one application's summed figures, compared field by field.
 * TelemetryContext::make ranks these records by memory and reports the largest.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Utilities/Time.h"

namespace quillmere {

// The processes of one application key, added up.
struct ApplicationSnapshot {
    std::string key; // the identity
    std::string name;
    std::optional<std::string> bundleID;
    std::optional<std::string> bundlePath;
    std::vector<int32_t> pids; // ascending
    // A fraction of one core, so several busy processes can add up to more than 1.
    double cpu = 0;
    uint64_t memory = 0;
    double diskReadRate = 0;
    double diskWriteRate = 0;
    // Absent is distinct from 0: it means there is no figure.
    std::optional<double> netInRate;
    std::optional<double> netOutRate;
    std::optional<double> powerW;
    std::optional<double> gpu;
    int64_t threads = 0;
    std::optional<Date> startTime;
    bool isRunningApp = false;
    bool isSystem = false;
    bool hasRestricted = false;
    std::optional<int32_t> mainPID;

    bool operator==(const ApplicationSnapshot&) const = default;

    const std::string& id() const { return key; }
    // Derived from pids, so the count cannot drift from the list.
    int64_t processCount() const { return static_cast<int64_t>(pids.size()); }
};

} // namespace quillmere
