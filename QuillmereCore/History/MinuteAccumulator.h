#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "History/HistoryRecords.h"
#include "History/HistoryRows.h"
#include "Models/SystemSnapshot.h"

namespace quillmere {

// Folds the snapshot stream into one SystemRow and the active applications' AppRows per bucket.
struct MinuteAccumulator {
    struct AppName {
        std::string name;
        std::optional<std::string> bundleID;
        bool operator==(const AppName&) const = default;
    };

    // A bucket that a snapshot closed.
    struct Closed {
        SystemRow system;
        std::vector<AppRow> apps; // ranked, at most kMaxApps
        bool operator==(const Closed&) const = default;
    };

    static constexpr size_t kMaxApps = 60;

    int64_t resolution = 60;
    std::optional<int64_t> bucket;
    SystemRow sys;
    int64_t gpuSamples = 0;
    int64_t battSamples = 0;
    int64_t powerSamples = 0;
    int64_t tempSamples = 0;
    int64_t gpuTempSamples = 0;
    int64_t fanSamples = 0;
    std::map<std::string, AppRow> apps;
    // The first name and bundle identifier seen per key; kept for the accumulator's whole life.
    std::unordered_map<std::string, AppName> appNames;
    // The latest bucket ever opened. A snapshot from an earlier bucket (the wall clock stepped back)
    // is ignored, so a minute already closed is never reopened and its stored row never overwritten.
    std::optional<int64_t> latestBucket;

    explicit MinuteAccumulator(int64_t resolution = 60) : resolution(resolution > 0 ? resolution : 1) {}

    // Folds one snapshot in; the result is the bucket it closed, if any.
    std::optional<Closed> add(const SystemSnapshot& snapshot);
    // Closes the open bucket; nothing when none is open or it counted no snapshot.
    std::optional<Closed> finish();

    // The disk and network bytes one snapshot adds to its minute (its interval counted up to
    // 60 s); none for a snapshot the history leaves out. Energy is not counted here.
    static Totals bytesOf(const SystemSnapshot& snapshot);

    bool operator==(const MinuteAccumulator&) const = default;

private:
    void open(int64_t start);
};

} // namespace quillmere
