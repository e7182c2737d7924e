/*
 * Turns falls in battery level into percentage points per hour, or gives nothing when the data
 * covers too little time.
 */
#include "Intelligence/BatteryDrain.h"

#include <algorithm>

namespace quillmere::BatteryDrain {

std::optional<double> current(const std::vector<TimedValue>& points, double since) {
    auto first = std::find_if(points.begin(), points.end(), [&](const TimedValue& p) { return p.time >= since; });
    if (first == points.end()) return std::nullopt;
    const TimedValue& last = points.back();
    const double span = last.time - first->time;
    // Both tests are negated so that NaN fails too. A fall from 80 to 78 over 600 s gives 2 / (600
    // / 3600) = 12.
    if (!(span > 240) || !(last.value < first->value)) return std::nullopt;
    return (first->value - last.value) / (span / 3600);
}

std::optional<double> typical(const std::vector<SystemRow>& rows) {
    double drop = 0;
    double span = 0;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const auto& a = rows[i];
        const auto& b = rows[i + 1];
        if (!a.batteryPct || !b.batteryPct) continue;
        const auto gap = b.bucket - a.bucket;
        // A skipped pair adds neither drop nor time, so flat or charging stretches do not dilute
        // the rate.
        if (gap > 900 || !(*b.batteryPct < *a.batteryPct)) continue;
        drop += *a.batteryPct - *b.batteryPct;
        span += static_cast<double>(gap);
    }
    if (!(span > 3600)) return std::nullopt;
    return drop / (span / 3600);
}

} // namespace quillmere::BatteryDrain
