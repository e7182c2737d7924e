/*
 * Sums application power and builds the placeholder snapshot.
 */
#include "Models/SystemSnapshot.h"

namespace quillmere {

std::optional<double> SystemSnapshot::totalAppPower() const {
    std::optional<double> total;
    // Applications without a value are skipped: absent, 3 and 2 give 5.
    for (const auto& app : applications)
        if (app.powerW) total = total.value_or(0) + *app.powerW;
    return total;
}

SystemSnapshot SystemSnapshot::empty(Date now) {
    SystemSnapshot snapshot;
    snapshot.timestamp = now;
    snapshot.macModel = "Computer";
    return snapshot;
}

} // namespace quillmere
