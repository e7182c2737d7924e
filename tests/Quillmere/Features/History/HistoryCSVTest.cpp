/*
 * Pins the exact text of the history export: historyCSV writes a header and one line for each
 * SystemRow, and csvNumber formats the single figures. Expected lines are spelled out in full, so
 * a change of column order, time format or number format shows up here. The tests start from
 * plainRow and alter only the fields they are about.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "Features/History/HistoryCSV.h"
#include "support/ZoneGuard.h"

using quillmere::test::ZoneGuard;

using namespace quillmere;

namespace {

// Fourteen columns. The order matters, because a missing figure is only a gap between commas and
// readers find values by position.
const std::string kHeader =
    "time,cpu,mem_used_bytes,mem_pressure_pct,swap_bytes,gpu,disk_read_Bps,disk_write_Bps,net_in_Bps,net_out_Bps,"
    "battery_pct,power_w,cpu_temp_c,fan_rpm\n";

// The totals divide evenly by the 60 seconds of the bucket, for example 60,000 bytes read give
// 1000.0 per second. The optional figures stay unset.
SystemRow plainRow() {
    return {.bucket = 1'700'000'000, .res = 60, .cpu = 0.25, .memUsed = 8'589'934'592, .swapUsed = 0, .pressure = 42,
            .diskRead = 60'000, .diskWrite = 120'000, .netIn = 6'000, .netOut = 600};
}

} // namespace

TEST(HistoryCSV, HeaderAloneForNoRows) { EXPECT_EQ(historyCSV({}), kHeader); }

TEST(HistoryCSV, ARowWithoutOptionalFiguresInEveryZone) {
    // The gap after 0.0 is the missing gpu figure, and the four closing commas stand before the
    // empty battery, power, temperature and fan fields.
    const std::string line = "2023-11-14T22:13:20Z,0.25,8589934592.0,42.0,0.0,,1000.0,2000.0,100.0,10.0,,,,\n";
    EXPECT_EQ(historyCSV({plainRow()}), kHeader + line);
    for (const char* zone : {"America/Los_Angeles", "Asia/Kolkata", "Pacific/Chatham"}) {
        // The guard lives for one pass of the loop. The time is written in UTC, so the line must
        // not change with the local zone.
        ZoneGuard guard(zone);
        EXPECT_EQ(historyCSV({plainRow()}), kHeader + line) << zone;
    }
}

TEST(HistoryCSV, RatesOverTheBucketLengthAndOptionalFiguresInTheirColumns) {
    // Over 900 seconds the 60,000 bytes read become 66.67 per second and the 4,500,000 written
    // become 5000.0, so dividing by a fixed 60 would fail.
    SystemRow quarter = plainRow();
    quarter.bucket = 1'700'000'900;
    quarter.res = 900;
    quarter.diskWrite = 4'500'000;
    quarter.gpu = 0.5;
    quarter.batteryPct = 80;
    quarter.powerW = 12.5;
    quarter.cpuTemp = 61.25;
    quarter.fanRPM = 1800;
    SystemRow hour = plainRow();
    hour.bucket = 1'700'002'800;
    hour.res = 3600;
    hour.netIn = 9'000'000;
    const std::string csv = historyCSV({quarter, hour});
    EXPECT_EQ(csv, kHeader +
                       "2023-11-14T22:28:20Z,0.25,8589934592.0,42.0,0.0,0.5,66.66666666666667,5000.0,6.666666666666667,"
                       "0.6666666666666666,80.0,12.5,61.25,1800.0\n"
                       "2023-11-14T23:00:00Z,0.25,8589934592.0,42.0,0.0,,16.666666666666668,33.333333333333336,2500.0,"
                       "0.16666666666666666,,,,\n");
}

// Figures that are not numbers, or rates of a bucket without a positive length, are empty fields:
// the file still has 14 fields on the line.
TEST(HistoryCSV, FiguresThatAreNotNumbersAreEmptyFields) {
    SystemRow row = plainRow();
    row.res = 0;
    row.cpu = std::numeric_limits<double>::quiet_NaN();
    row.cpuTemp = std::numeric_limits<double>::infinity();
    EXPECT_EQ(historyCSV({row}), kHeader + "2023-11-14T22:13:20Z,,8589934592.0,42.0,0.0,,,,,,,,,\n");
    // A negative length is treated like zero: the four rates stay empty, while cpu, now a real
    // number again, is written.
    row.res = -60;
    row.cpu = 0.5;
    EXPECT_EQ(historyCSV({row}), kHeader + "2023-11-14T22:13:20Z,0.5,8589934592.0,42.0,0.0,,,,,,,,,\n");
}

TEST(HistoryCSV, NumbersReadBackToTheSameDouble) {
    // Whole numbers keep a ".0", and small values change to an exponent between 0.0001 and
    // 0.00001.
    struct Case {
        double value;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{1536, "1536.0"},
                                           {0.1, "0.1"},
                                           {-3, "-3.0"},
                                           {-0.0, "-0.0"},
                                           {120'000'000, "120000000.0"},
                                           {0.0001, "0.0001"},
                                           {0.00001, "1e-05"},
                                           {1e21, "1e+21"},
                                           {1.5e-7, "1.5e-07"},
                                           {123456789012345680, "123456789012345680.0"},
                                           {std::numeric_limits<double>::quiet_NaN(), ""}}) {
        EXPECT_EQ(csvNumber(c.value), c.text) << c.value;
        // NaN is written as an empty field and does not equal itself, so there is nothing to read
        // back.
        if (!c.text.empty()) {
            // Zero and minus zero compare equal, so the sign of -0.0 is checked only by the text
            // comparison above.
            EXPECT_EQ(std::strtod(c.text.c_str(), nullptr), c.value) << c.text;
        }
    }
}
