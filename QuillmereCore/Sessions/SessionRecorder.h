#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Models/SystemSnapshot.h"
#include "Sessions/SessionSummary.h"
#include "Utilities/Time.h"

namespace quillmere {

// Accumulates one recording from the snapshots applied while it runs. A plain value: no thread,
// timer or storage; its owner calls it from one thread.
struct SessionRecorder {
    // A qualifying process's line and the start time of the process it belongs to.
    struct ProcessTrack {
        SessionSummary::ProcessLine line;
        std::optional<Date> startTime;
        bool operator==(const ProcessTrack&) const = default;
    };

    std::string name;
    Date start = 0;
    int64_t samples = 0;
    double cpuSum = 0;
    double cpuPeak = 0;
    double memSum = 0;
    double memPeak = 0;
    double swapPeak = 0;
    MemoryPressure pressurePeak = MemoryPressure::normal;
    double gpuSum = 0;
    double gpuPeak = 0;
    int64_t gpuN = 0;
    double tempSum = 0;
    double tempPeak = 0;
    int64_t tempN = 0;
    double powerSum = 0;
    double powerPeak = 0;
    int64_t powerN = 0;
    double diskRead = 0;
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
    std::optional<int64_t> batteryStart;
    std::optional<int64_t> batteryEnd;
    std::map<std::string, SessionSummary::AppLine> apps;
    std::map<std::string, int64_t> appSamples;
    std::map<std::string, double> firstMemory;
    std::map<std::string, double> lastMemory;
    // The current process behind each pid; lines of earlier processes that had the same pid wait in
    // endedProcs, so a reused pid never adds to another process's line.
    std::map<int32_t, ProcessTrack> procs;
    std::vector<SessionSummary::ProcessLine> endedProcs;
    std::optional<std::set<std::string>> initialApps;
    std::set<std::string> lastApps;
    std::map<std::string, std::string> names;
    double elapsed = 0;

    SessionRecorder(std::string name, Date start) : name(std::move(name)), start(start) {}

    void add(const SystemSnapshot& snapshot);
    SessionSummary summary(Date end) const;

    bool operator==(const SessionRecorder&) const = default;
};

} // namespace quillmere
