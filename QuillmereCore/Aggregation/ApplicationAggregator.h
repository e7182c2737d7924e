#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Aggregation/BundleInfoCache.h"
#include "Models/ApplicationSnapshot.h"
#include "Models/ProcessSnapshot.h"

namespace quillmere::Aggregator {

// One record per application key of the processes: their figures summed, named by the bundle
// cache, with the pid that stands for the whole application. Largest memory first (a stable
// sort); an empty list gives no applications.
// runningApps: application key → pid of the running application the desktop reports.
// networkAvailable: per-process network rates were measured this tick; else the application
// rates are absent. gpuAvailable: graphics shares are reported (0 when no process has one); else
// the application's share is absent.
std::vector<ApplicationSnapshot> applications(const std::vector<ProcessSnapshot>& processes, BundleInfoCache& bundles,
                                              const std::map<std::string, int32_t>& runningApps,
                                              bool networkAvailable, bool gpuAvailable);

} // namespace quillmere::Aggregator
