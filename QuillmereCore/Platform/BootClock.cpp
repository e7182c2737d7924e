#include "Platform/BootClock.h"

#include <cmath>

#include "Platform/Sysctl.h"

namespace quillmere {

BootClock::BootClock(FsRoot root, Clocks clocks) : root_(std::move(root)), clocks_(std::move(clocks)) {
    if (!clocks_.wall && !clocks_.sinceBoot && root_.isLive())
        clocks_ = {.wall = Clock::now, .sinceBoot = Monotonic::now};
    derive(offsetNow());
}

std::optional<double> BootClock::offsetNow() const {
    if (!clocks_.wall || !clocks_.sinceBoot) return std::nullopt;
    return clocks_.wall() - clocks_.sinceBoot();
}

void BootClock::derive(std::optional<double> offset) {
    offset_ = offset;
    // btime holds whole seconds, which would put every start time up to a second early; the two
    // clocks give the instant exactly. Trust them when they agree with btime (the kernel derives
    // both from the same offset, so they move together when the wall clock steps).
    auto btime = Sysctl::bootTime(root_);
    if (offset && (!btime || std::fabs(*offset - *btime) < 2)) instant_ = offset;
    else instant_ = btime;
}

std::optional<Date> BootClock::instant() {
    auto offset = offsetNow();
    if (offset && (!offset_ || std::fabs(*offset - *offset_) > kStep)) derive(offset);
    return instant_;
}

} // namespace quillmere
