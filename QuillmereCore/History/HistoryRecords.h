#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Utilities/Time.h"

namespace quillmere {

// One application's use over a period, from its sample rows.
struct AppUsageSummary {
    std::string appKey; // the identity
    std::string name;
    std::optional<std::string> bundleID;
    double avgCPU = 0;     // fraction of one core over the whole period
    double peakMemory = 0; // bytes
    double avgMemory = 0;  // bytes, weighted by bucket length
    double energyJ = 0;
    double diskWrite = 0;
    double diskRead = 0;
    double netIn = 0;
    double netOut = 0;
    double activeMinutes = 0;

    bool operator==(const AppUsageSummary&) const = default;

    const std::string& id() const { return appKey; }
};

// Byte totals and energy of a period.
struct Totals {
    double diskRead = 0;
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
    double energyWh = 0;

    bool operator==(const Totals&) const = default;
};

struct StoredAlert {
    int64_t id = 0; // the identity
    Date date = 0;
    std::string rule;
    std::string severity;
    std::string title;
    std::string body;
    std::optional<std::string> subject;

    bool operator==(const StoredAlert&) const = default;
};

// A recording's row; end and summary are absent while it runs.
struct StoredSession {
    int64_t id = 0; // the identity
    std::string name;
    Date start = 0;
    std::optional<Date> end;
    std::optional<std::string> summaryJSON;

    bool operator==(const StoredSession&) const = default;
};

// A measured size of a volume or folder at one second.
struct StorageRecord {
    Date date = 0;
    uint64_t bytes = 0;

    bool operator==(const StorageRecord&) const = default;
};

} // namespace quillmere
