#pragma once

#include <string>

#include "Utilities/Time.h"

namespace quillmere {

// A moment as the user's locale abbreviates a date with a short time: "Dec 14, 2026 at 9:41 PM".
std::string abbreviatedDateTime(Date date);

} // namespace quillmere
