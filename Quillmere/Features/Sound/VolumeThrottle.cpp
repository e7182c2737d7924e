#include "Features/Sound/VolumeThrottle.h"

#include <algorithm>

namespace quillmere {

namespace {
constexpr double kSlack = 0.002;
}

VolumeThrottle::VolumeThrottle(Clock clock, double interval) : clock_(std::move(clock)), interval_(interval) {}

std::optional<double> VolumeThrottle::write(double value, double now) {
    lastWrite_ = now;
    written_ = value;
    pending_.reset();
    return value;
}

void VolumeThrottle::press() { written_.reset(); }

std::optional<double> VolumeThrottle::change(double value) {
    const double now = clock_();
    if (!lastWrite_ || now - *lastWrite_ >= interval_) return write(value, now);
    pending_ = value;
    return std::nullopt;
}

std::optional<double> VolumeThrottle::pendingIn() const {
    if (!pending_) return std::nullopt;
    return std::max(0.0, *lastWrite_ + interval_ - clock_());
}

std::optional<double> VolumeThrottle::flush() {
    if (!pending_) return std::nullopt;
    const double now = clock_();
    // A timer may fire a hair early (coarse timers, rounding): that counts as on time, so a
    // caller that waits pendingIn() and flushes never spins.
    if (now + kSlack < *lastWrite_ + interval_) return std::nullopt;
    return write(*pending_, now);
}

std::optional<double> VolumeThrottle::release(double value) {
    std::optional<double> out;
    if (written_ != value) out = value; // unless the drag's last write already sent it
    // The next gesture starts afresh: its first change goes out at once.
    lastWrite_.reset();
    written_.reset();
    pending_.reset();
    return out;
}

} // namespace quillmere
