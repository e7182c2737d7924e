/*
 * Works out today's figures and the battery's typical drain from the history store. read() finds
 * local midnight, takes the totals from there, then fetches a week of system rows: today's part
 * gives the CPU and GPU averages, the whole week the drain. With no rows today, both averages stay
 * empty.
 */
#include "History/DailyUsage.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <vector>

#include "Intelligence/BatteryDrain.h"

namespace quillmere {

Date startOfLocalDay(Date date) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date));
    std::tm local{};
    // When the conversion here or mktime below fails, the date itself in whole seconds stands in
    // for midnight.
    if (!::localtime_r(&seconds, &local)) return std::floor(date);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1; // the zone's rule for that midnight, not the current one
    const std::time_t midnight = std::mktime(&local);
    return midnight == -1 ? std::floor(date) : static_cast<Date>(midnight);
}

DailyUsage DailyUsage::read(HistoryStore& history, Date now) {
    const Date midnight = startOfLocalDay(now);
    DailyUsage usage;
    auto soFar = history.totalsSoFar(midnight);
    usage.today = soFar.totals;
    usage.todayStart = midnight;
    usage.todayThrough = soFar.through;
    // Today lies inside the week (a local day is shorter than a week), so one read serves both.
    const auto weekRows = history.systemRows(now - 604'800, now);
    std::vector<SystemRow> todayRows;
    // A row counts by its bucket's start, so one that began before midnight is left out whole.
    std::copy_if(weekRows.begin(), weekRows.end(), std::back_inserter(todayRows),
                 [&](const SystemRow& row) { return row.date() >= midnight; });

    if (!todayRows.empty()) {
        double cpu = 0;
        for (const auto& row : todayRows) cpu += row.cpu;
        usage.cpuAverageToday = cpu / static_cast<double>(todayRows.size());
    }
    double gpuSum = 0;
    size_t gpuCount = 0;
    std::optional<double> peak;
    for (const auto& row : todayRows) {
        // Rows without a GPU reading don't count as zero: 0.2, none and 0.4 average 0.3.
        if (row.gpu) {
            gpuSum += *row.gpu;
            ++gpuCount;
        }
        if (row.gpuMax) peak = std::max(peak.value_or(*row.gpuMax), *row.gpuMax);
    }
    if (gpuCount > 0)
        usage.gpuToday = GPUStats{.avg = gpuSum / static_cast<double>(gpuCount), .peak = peak.value_or(0)};
    usage.typicalDrainPerHour = BatteryDrain::typical(weekRows);
    return usage;
}

} // namespace quillmere
