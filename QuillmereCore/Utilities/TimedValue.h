#pragma once

namespace quillmere {

// One point of a series; time is on whatever base the owner uses consistently.
struct TimedValue {
    double time = 0;
    double value = 0;

    bool operator==(const TimedValue&) const = default;
};

} // namespace quillmere
