#pragma once

#include <string>

#include "Utilities/Time.h"

namespace quillmere {

// A failure kept for the user to see: what went wrong and when.
struct TimedError {
    std::string message;
    Date date = 0;

    bool operator==(const TimedError&) const = default;
};

} // namespace quillmere
