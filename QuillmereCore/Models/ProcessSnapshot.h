#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Utilities/Time.h"

namespace quillmere {

// One process in one sample. CPU is a fraction of one core (two busy cores = 2.0).
struct ProcessSnapshot {
    int32_t pid = 0; // the identity
    int32_t ppid = 0;
    int32_t responsiblePID = 0;
    std::string name;
    std::optional<std::string> path;
    std::string user;
    uint32_t uid = 0;
    std::optional<Date> startTime;
    uint64_t startTicks = 0; // /proc/PID/stat field 22: with pid, tells a reused pid from the process seen
    uint64_t pidfdInode = 0; // tells apart even two starts within one clock tick, where the kernel gives it (0: not)
    std::string state; // "Starting", "Running", "Sleeping", "Stopped" or "Unknown"
    std::optional<int64_t> threads;
    double cpu = 0;
    uint64_t memory = 0;
    bool memoryIsRSS = false;
    double diskReadRate = 0;
    double diskWriteRate = 0;
    uint64_t diskReadTotal = 0;
    uint64_t diskWriteTotal = 0;
    std::optional<double> netInRate;
    std::optional<double> netOutRate;
    std::optional<double> powerW;
    std::optional<double> gpu;
    std::string appKey;
    std::optional<std::string> projectKey;
    bool isRestricted = false;
    bool isDevProcess = false;
    std::optional<std::string> devKind;
    std::optional<std::string> commandLine;
    std::optional<std::string> cwd;

    bool operator==(const ProcessSnapshot&) const = default;

    int32_t id() const { return pid; }
    // Seconds since the start, measured when read (not frozen at sampling time).
    std::optional<double> uptime(Date now = Clock::now()) const {
        if (!startTime) return std::nullopt;
        return now - *startTime;
    }
};

} // namespace quillmere
