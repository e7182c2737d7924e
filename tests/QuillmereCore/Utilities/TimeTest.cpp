/*
 * Checks conversion between seconds since 1970 and ISO 8601 text in UTC, and the two clocks.
 */
#include <gtest/gtest.h>

#include "Utilities/Time.h"

using namespace quillmere;

TEST(ISO8601, FormatAndParse) {
    EXPECT_EQ(ISO8601::format(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(ISO8601::format(1'781'424'519.9), "2026-06-14T08:08:39Z") << "fractions are truncated";
    EXPECT_EQ(ISO8601::parse("2026-06-14T08:08:39Z"), 1'781'424'519.0);
    // 10:08:39 at +02:00 is 08:08:39 UTC, the same instant as above.
    EXPECT_EQ(ISO8601::parse("2026-06-14T10:08:39+02:00"), 1'781'424'519.0);
    EXPECT_EQ(ISO8601::parse("1969-12-31T23:59:59Z"), -1.0);
    EXPECT_EQ(ISO8601::format(1e300), "9999-12-31T23:59:59Z") << "far dates are held to the text's range";
    EXPECT_EQ(ISO8601::format(-1e300), "0001-01-01T00:00:00Z");
    for (const char* bad : {"", "2026-06-14", "2026-06-14T08:21:59", "2026-13-01T00:00:00Z", "2026-06-14T08:21:59Zx"})
        EXPECT_FALSE(ISO8601::parse(bad)) << bad;
}

TEST(Clocks, MonotonicAdvances) {
    const double a = Monotonic::now();
    const double b = Monotonic::now();
    // Two quick readings may be equal, so only going backwards fails.
    EXPECT_GE(b, a);
    EXPECT_GT(Clock::now(), 1.7e9);
}
