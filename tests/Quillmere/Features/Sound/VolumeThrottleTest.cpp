#include <gtest/gtest.h>

#include <vector>

#include "Features/Sound/VolumeThrottle.h"

using namespace quillmere;

namespace {

struct Drag {
    double now = 0;
    VolumeThrottle throttle{[this] { return now; }};
    std::vector<double> writes;

    // Time passes; a waiting value goes out when its moment comes, as the page's timer sends it.
    void advance(double seconds) {
        const double until = now + seconds;
        while (auto wait = throttle.pendingIn()) {
            if (now + *wait > until) break;
            now += *wait;
            if (auto v = throttle.flush()) writes.push_back(*v);
        }
        now = until;
    }
    void change(double v) {
        if (auto w = throttle.change(v)) writes.push_back(*w);
    }
    void release(double v) {
        if (auto w = throttle.release(v)) writes.push_back(*w);
    }
};

} // namespace

TEST(VolumeThrottle, ASecondsDragOfAHundredChanges) {
    Drag drag;
    for (int i = 1; i <= 100; ++i) {
        drag.change(i / 100.0);
        drag.advance(0.01);
    }
    drag.release(1.0);
    EXPECT_LE(drag.writes.size(), 11u);
    EXPECT_GE(drag.writes.size(), 9u) << "the device follows the drag while it lasts";
    EXPECT_EQ(drag.writes.front(), 0.01) << "the first change goes out at once";
    EXPECT_EQ(drag.writes.back(), 1.0);
    for (size_t i = 1; i < drag.writes.size(); ++i) EXPECT_LT(drag.writes[i - 1], drag.writes[i]);
}

TEST(VolumeThrottle, PausesAndReleases) {
    Drag drag;
    drag.change(0.2);
    drag.change(0.3);
    drag.change(0.4); // waits
    EXPECT_EQ(drag.writes, (std::vector<double>{0.2}));
    ASSERT_TRUE(drag.throttle.pendingIn());
    EXPECT_DOUBLE_EQ(*drag.throttle.pendingIn(), 0.1);
    EXPECT_EQ(drag.throttle.flush(), std::nullopt) << "not before its time";
    // Held still: the waiting value goes out after the interval, once.
    drag.advance(0.5);
    EXPECT_EQ(drag.writes, (std::vector<double>{0.2, 0.4}));
    // Released where the last write left it: nothing more to send.
    drag.release(0.4);
    EXPECT_EQ(drag.writes, (std::vector<double>{0.2, 0.4}));

    // A new gesture starts afresh, and a release soon after a write still sends the final value.
    drag.change(0.6);
    drag.advance(0.02);
    drag.release(0.65);
    EXPECT_EQ(drag.writes, (std::vector<double>{0.2, 0.4, 0.6, 0.65}));
    EXPECT_EQ(drag.throttle.pendingIn(), std::nullopt);

    // A click without a drag writes its value at once.
    drag.release(0.1);
    EXPECT_EQ(drag.writes.back(), 0.1);

    // A key writes 0.5; the device is then set elsewhere, and a quick drag back to 0.5 writes
    // nothing until its release, which must send it: this gesture has not.
    drag.advance(1);
    drag.change(0.5);
    drag.throttle.press();
    drag.change(0.55);
    drag.change(0.5);
    const size_t before = drag.writes.size();
    drag.release(0.5);
    ASSERT_EQ(drag.writes.size(), before + 1);
    EXPECT_EQ(drag.writes.back(), 0.5);
}
