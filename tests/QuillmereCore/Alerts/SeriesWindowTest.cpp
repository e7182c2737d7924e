#include <gtest/gtest.h>

#include "Alerts/SeriesWindow.h"

using namespace quillmere;

// The galloping search must agree with the series' own bisection for every size and cut,
// including cuts that fall exactly on a point and windows that reach past either end.
TEST(SeriesWindow, AgreesWithTheSeriesOwnReads) {
    for (int size = 0; size <= 70; ++size) {
        RollingSeries series(1e9, 0);
        for (int i = 0; i < size; ++i) series.append(i * 1.5 - 3, 10.0 * i);
        const double now = 10.0 * (size - 1);
        for (double span : {-5.0, 0.0, 5.0, 10.0, 15.0, 20.0, 95.0, 100.0, 333.0, 690.0, 700.0, 1e6}) {
            auto it = SeriesWindow::start(series, span, now);
            const auto expected = series.window(span, now);
            ASSERT_EQ(static_cast<size_t>(series.points().end() - it), expected.size()) << size << " " << span;
            const auto stats = SeriesWindow::stats(series, span, now);
            EXPECT_EQ(stats.coverage, series.coverage(span, now)) << size << " " << span;
            EXPECT_EQ(stats.mean, series.mean(span, now)) << size << " " << span;
        }
    }
}
