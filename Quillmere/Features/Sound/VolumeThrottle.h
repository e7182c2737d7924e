#pragma once

#include <functional>
#include <optional>

#include "Utilities/Time.h"

namespace quillmere {

// Paces a dragged volume slider's writes: each change that comes at least `interval` after the
// last write goes out at once, a faster one waits as the pending value (sent by flush() once its
// time comes), and the release sends the final value unless this gesture already wrote it.
// Without it a drag runs one pactl per pixel. One per slider; main thread only.
class VolumeThrottle {
public:
    using Clock = std::function<double()>; // seconds, monotonic

    explicit VolumeThrottle(Clock clock = Monotonic::now, double interval = 0.1);

    // The slider taken: what the device has may have changed since this throttle last wrote.
    void press();
    // A change (while held, or by a key or the wheel): the value to write now, or nothing (it waits).
    std::optional<double> change(double value);
    // Seconds until the waiting value may be written; absent when nothing waits.
    std::optional<double> pendingIn() const;
    // The waiting value when its time has come, else nothing.
    std::optional<double> flush();
    // The slider let go (or set by a click or a key) at `value`: what to write, if anything.
    std::optional<double> release(double value);

private:
    std::optional<double> write(double value, double now);

    Clock clock_;
    double interval_;
    std::optional<double> lastWrite_; // when the last value went out
    std::optional<double> written_;   // the last value this gesture sent
    std::optional<double> pending_;
};

} // namespace quillmere
