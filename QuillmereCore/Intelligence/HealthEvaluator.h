#pragma once

#include <optional>
#include <vector>

#include "Intelligence/HealthCategory.h"
#include "Models/SystemSnapshot.h"

// The snapshot as a short report card: cpu, memory, storage, battery (only with a battery),
// thermal (only where something measures heat) and background rows, in that order. Keeps no state; reads the Formatters' settings.
namespace quillmere::HealthEvaluator {

// cpuAverage5m: the machine's mean busy fraction over five minutes, else the current usage is used.
// pressureElevatedFor: seconds of unbroken above-normal memory pressure, when there is such a stretch.
std::vector<HealthCategory> evaluate(const SystemSnapshot& snapshot, std::optional<double> cpuAverage5m = std::nullopt,
                                     std::optional<double> pressureElevatedFor = std::nullopt);

} // namespace quillmere::HealthEvaluator
