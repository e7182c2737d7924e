#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Utilities/Time.h"

namespace quillmere {

// The facts a snapshot cannot hold, filled in by the application model.
struct InsightContext {
    struct StorageGrowth {
        std::string path;
        std::string name;
        int64_t bytes = 0; // growth since `since`
        Date since = 0;
        // `since` as the user's locale writes an abbreviated date; the caller formats it so the
        // core needs no locale. Empty falls back to "YYYY-MM-DD".
        std::string sinceText;

        bool operator==(const StorageGrowth&) const = default;
    };

    std::optional<double> pressureElevatedFor; // seconds of unbroken above-normal pressure
    std::optional<double> currentDrainPerHour; // battery percentage points per hour, now
    std::optional<double> typicalDrainPerHour; // the same, typical over the past week
    std::vector<StorageGrowth> storageGrowth;
    std::optional<double> cpuAverage5m; // carried for the health evaluator; no insight reads it

    bool operator==(const InsightContext&) const = default;
};

} // namespace quillmere
