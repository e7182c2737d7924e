#pragma once

#include <optional>

namespace quillmere {

// How recently a process was busy, as the process collector tracks it.
struct ProcessActivity {
    std::optional<double> sinceActive; // seconds since last active; absent when never seen active
    double observed = 0;               // seconds since first seen; 0 when not tracked

    bool operator==(const ProcessActivity&) const = default;
};

} // namespace quillmere
