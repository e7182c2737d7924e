#pragma once

#include <vector>

#include "Intelligence/Insight.h"
#include "Intelligence/InsightContext.h"
#include "Models/SystemSnapshot.h"

// Twelve fixed rules over one snapshot and its context, most serious first (stable within a
// level). Keeps no state; reads the Formatters' settings.
namespace quillmere::InsightEngine {

std::vector<Insight> insights(const SystemSnapshot& snapshot, const InsightContext& context);

} // namespace quillmere::InsightEngine
