#pragma once

#include <string>

#include "Utilities/TimedError.h"

namespace quillmere {

// Why the history is not being kept, as one sentence: "History hasn't been saved since 14:32:
// <reason>.", with the day too when it began before today (local time). The Data settings and the
// history page both say it in these words.
std::string historyStatus(const TimedError& error, Date now);

} // namespace quillmere
