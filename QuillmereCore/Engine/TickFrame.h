#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Engine/SamplingDemand.h"
#include "Engine/SamplingSettings.h"
#include "Utilities/Time.h"

namespace quillmere {

// One tick's fixed inputs: its instant, its interval and its copies of the demand and settings.
struct TickFrame {
    Date now = 0;        // wall clock, the snapshot's timestamp
    double t = 0;        // monotonic seconds: cadences and intervals
    double interval = 0; // since the previous tick started; 0 on the first
    SamplingDemand demand;
    SamplingSettings settings;
    std::map<std::string, int32_t> runningApps; // application key → pid
    // The cadence test of the engine (stamps the key when it answers true).
    std::function<bool(const std::string& key, double period)> due;

    bool anyUI() const { return demand.anyUI(); }
    bool registered(const std::string& page) const { return demand.has(page); }
};

} // namespace quillmere
