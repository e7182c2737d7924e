#pragma once

#include <optional>
#include <vector>

#include "History/HistoryRows.h"
#include "Utilities/TimedValue.h"

// How fast the battery empties, in percentage points per hour, now and typically.
namespace quillmere::BatteryDrain {

// From the live battery points (time in seconds, value in percent) taken since the battery began
// its current discharge: the fall from the first to the last point over their span, when that span
// is more than four minutes and the level fell. Points from before `since` are ignored, so a
// charge that ended a minute ago does not read as a drain.
std::optional<double> current(const std::vector<TimedValue>& points, double since);

// From history rows in bucket order: the falls between neighbouring rows at most 900 s apart,
// over their spans, when those spans add up to more than an hour.
std::optional<double> typical(const std::vector<SystemRow>& rows);

} // namespace quillmere::BatteryDrain
