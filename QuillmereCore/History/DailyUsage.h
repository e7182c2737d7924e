#pragma once

#include <optional>

#include "History/HistoryRecords.h"
#include "History/HistoryStore.h"
#include "Utilities/Time.h"

namespace quillmere {

// What the pages show beyond the live figures: today's byte totals and averages from the history,
// and the battery's typical drain over the past week.
struct DailyUsage {
    struct GPUStats {
        double avg = 0;  // mean of today's GPU averages
        double peak = 0; // highest GPU maximum today; 0 when no row has one
        bool operator==(const GPUStats&) const = default;
    };

    Totals today;           // the minute still open included
    Date todayStart = 0;    // the local midnight `today` counts from
    std::optional<double> todayThrough; // monotonic instant of the newest snapshot in `today`
    std::optional<double> cpuAverageToday; // fraction of the whole machine
    std::optional<GPUStats> gpuToday;
    std::optional<double> typicalDrainPerHour;

    bool operator==(const DailyUsage&) const = default;

    // Reads the store (blocking on it): today since local midnight, the drain over the 7 days
    // before `now`.
    static DailyUsage read(HistoryStore& history, Date now);
};

// Local midnight at the start of the day that holds `date`, in the process's time zone.
Date startOfLocalDay(Date date);

} // namespace quillmere
