#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Utilities/Time.h"

namespace quillmere {

// A date as whole Unix seconds, truncated toward zero (the database's time); a date outside the
// 64-bit range is pinned to its end, and NaN counts as 0.
int64_t unixSeconds(Date date);

// Bucket length of a row's bytes in seconds as a divisor; a row with no length has no rate.
inline double bytesPerSecond(double bytes, int64_t res) {
    return res > 0 ? bytes / static_cast<double>(res) : 0;
}

// One bucket of the machine: means, maxima and byte totals over `res` seconds from `bucket`.
struct SystemRow {
    int64_t bucket = 0; // Unix seconds
    int64_t res = 60;
    double cpu = 0;
    double cpuMax = 0;
    double cpuUser = 0;
    double cpuSystem = 0;
    double memUsed = 0;
    double memUsedMax = 0;
    double memApp = 0;
    double memWired = 0;
    double memCompressed = 0;
    double memCached = 0;
    double swapUsed = 0;
    double pressure = 0;          // percent, 0...100
    double pressureLevelMax = 1;  // 1 normal, 2 warning, 4 critical
    std::optional<double> gpu;
    std::optional<double> gpuMax;
    double diskRead = 0; // bytes during the bucket
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
    std::optional<double> batteryPct;
    std::optional<double> powerW;
    std::optional<double> cpuTemp;
    std::optional<double> cpuTempMax;
    std::optional<double> gpuTemp;
    std::optional<double> fanRPM;
    int64_t samples = 0;

    bool operator==(const SystemRow&) const = default;

    Date date() const { return static_cast<Date>(bucket); }
    double diskReadRate() const { return bytesPerSecond(diskRead, res); }
    double diskWriteRate() const { return bytesPerSecond(diskWrite, res); }
    double netInRate() const { return bytesPerSecond(netIn, res); }
    double netOutRate() const { return bytesPerSecond(netOut, res); }
};

// One application in one bucket. CPU is a fraction of one core, so it can exceed 1.
struct AppRow {
    int64_t bucket = 0;
    int64_t res = 60;
    std::string appKey;
    double cpu = 0;
    double cpuMax = 0;
    double mem = 0;
    double memMax = 0;
    double energyJ = 0;
    double diskRead = 0;
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
    double gpu = 0;
    int64_t samples = 0;

    bool operator==(const AppRow&) const = default;

    Date date() const { return static_cast<Date>(bucket); }
};

} // namespace quillmere
