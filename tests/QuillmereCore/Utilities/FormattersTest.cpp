/*
 * Pins the exact text that `Formatters` produces for sizes, rates, percentages, durations, power
 * and temperature. Units, scale and core count are settings shared by the whole process, so the
 * tests that change them declare a `SettingsGuard` first and check the default behaviour before
 * assigning. Many rows sit on either side of a threshold where the unit or the number of decimals
 * changes. The last test repeats some figures under a locale that writes a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <cstdio>
#include <cstdlib>

#include "Utilities/Formatters.h"
#include "support/SettingsGuard.h"

using namespace quillmere;

using test::SettingsGuard;

TEST(Formatters, Bytes) {
    struct Case { double value; std::optional<int> decimals; std::string expected; };
    // Units step by 1024. KB has no decimals, so 1536 / 1024 = 1.5 shows as "2 KB"; from MB on
    // there are two decimals below 10, one below 100 and none above, unless the caller passes a
    // count. Negative sizes are held at 0, and PB is the last unit, so larger values just grow in
    // figures.
    for (const auto& c : std::vector<Case>{{-5, {}, "0 B"},
                                           {1023, {}, "1023 B"},
                                           {1024, {}, "1 KB"},
                                           {1536, {}, "2 KB"},
                                           {1048576, {}, "1.00 MB"},
                                           {1048576, 1, "1.0 MB"},
                                           {15728640, {}, "15.0 MB"},
                                           {150.0 * 1048576, {}, "150 MB"},
                                           {2048.0 * 1024 * 1024 * 1024 * 1024 * 1024, {}, "2048 PB"}})
        EXPECT_EQ(Formatters::bytes(c.value, c.decimals), c.expected) << c.value;
    EXPECT_EQ(Formatters::bytes(uint64_t{1024}), "1 KB");
}

TEST(Formatters, Storage) {
    struct Case { uint64_t value; std::string expected; };
    // Units step by 1000 here, and trailing zeros are dropped. Rounding can carry into the next
    // unit: 999'500 is 999.5 KB, which rounds to 1000 KB and so reads "1 MB". UINT64_MAX would be
    // about 18446.74 PB; the expected 9223.37 PB is the largest signed 64-bit value, to which the
    // input is held.
    for (const auto& c : std::vector<Case>{{0, "Zero KB"},
                                           {1, "1 byte"},
                                           {2, "2 bytes"},
                                           {999, "999 bytes"},
                                           {1500, "2 KB"},
                                           {999'500, "1 MB"},
                                           {1'234'567, "1.2 MB"},
                                           {1'234'567'890, "1.23 GB"},
                                           {100'000'000, "100 MB"},
                                           {1'000'000'000, "1 GB"},
                                           {999'999'999, "1 GB"},
                                           {UINT64_MAX, "9223.37 PB"}})
        EXPECT_EQ(Formatters::storage(c.value), c.expected) << c.value;
}

TEST(Formatters, Percent) {
    EXPECT_EQ(Formatters::percent(0.1234, 1), "12.3%");
    EXPECT_EQ(Formatters::percent(0.5), "50%");
    // A missing, infinite or NaN fraction gives an em dash instead of a number.
    EXPECT_EQ(Formatters::percent(std::nullopt), "\u2014");
    EXPECT_EQ(Formatters::percent(std::numeric_limits<double>::infinity()), "\u2014");
    EXPECT_EQ(Formatters::percent(std::nan("")), "\u2014");
}

TEST(Formatters, Rate) {
    SettingsGuard guard;
    struct Case { std::optional<double> value; std::optional<RateUnit> unit; std::string expected; };
    // Steps are 1000, and the decimals are chosen before rounding: 99.999 KB is below 100, so it
    // keeps one decimal and reads "100.0". Bits multiply by 8 first, so 125 bytes become 1000
    // bits, "1.0 Kbps". GB/s is the last unit.
    for (const auto& c : std::vector<Case>{{999, RateUnit::bytes, "999 B/s"},
                                           {1500, RateUnit::bytes, "1.5 KB/s"},
                                           {250'000, RateUnit::bytes, "250 KB/s"},
                                           {99'999, RateUnit::bytes, "100.0 KB/s"},
                                           {-10, RateUnit::bytes, "0 B/s"},
                                           {125, RateUnit::bits, "1.0 Kbps"},
                                           {5e12, RateUnit::bytes, "5000 GB/s"},
                                           {std::nullopt, RateUnit::bytes, "Unavailable"}})
        EXPECT_EQ(Formatters::rate(c.value, c.unit), c.expected) << c.value.value_or(-1);

    // From here on a call without a unit shows bits, while a disk rate must still come out in
    // bytes.
    Formatters::rateUnit = RateUnit::bits;
    EXPECT_EQ(Formatters::rate(125), "1.0 Kbps") << "the unit left out follows the setting";
    EXPECT_EQ(Formatters::diskRate(1500), "1.5 KB/s") << "disk rates never show bits";
    EXPECT_EQ(Formatters::diskRate(std::nullopt), "Unavailable");
}

TEST(Formatters, CPU) {
    SettingsGuard guard;
    // One decimal below 10%, none from there on. The choice is made before rounding, so 9.99%
    // reads "10.0%" while exactly 10% reads "10%".
    EXPECT_EQ(Formatters::cpu(0.0999), "10.0%");
    EXPECT_EQ(Formatters::cpu(0.1), "10%");
    EXPECT_EQ(Formatters::cpu(0.05), "5.0%");
    EXPECT_EQ(Formatters::cpu(2.5), "250%");
    // The load is counted in cores, so on this scale it is divided by the number of cores: 2.0 / 8
    // = 25%.
    Formatters::cpuScale = CPUScale::perMac;
    Formatters::logicalCores = 8;
    EXPECT_EQ(Formatters::cpu(2.0), "25%");
    Formatters::logicalCores = 0; // never divides by zero
    EXPECT_EQ(Formatters::cpu(0.5), "50%");
}

TEST(Formatters, DurationAndMinutes) {
    struct Case { double seconds; std::string expected; };
    // Time is cut, not rounded, to at most two units, and a second unit of zero is left out: 3659
    // s is 1 h and 59 s, shown as "1h", and 90'000 s is 86'400 + 3600, "1d 1h". Negative and NaN
    // input count as zero.
    for (const auto& c : std::vector<Case>{{59.9, "59s"},
                                           {60, "1 min"},
                                           {3599, "59 min"},
                                           {3600, "1h"},
                                           {3659, "1h"},
                                           {3660, "1h 1m"},
                                           {86'400, "1 days"},
                                           {90'000, "1d 1h"},
                                           {2 * 86'400 + 1800, "2 days"},
                                           {-3, "0s"},
                                           {std::nan(""), "0s"}})
        EXPECT_EQ(Formatters::duration(c.seconds), c.expected) << c.seconds;
    // Only requires that infinity yields some text; the wording is left open.
    EXPECT_FALSE(Formatters::duration(std::numeric_limits<double>::infinity()).empty());

    EXPECT_EQ(Formatters::minutes(0), "0 min");
    EXPECT_EQ(Formatters::minutes(59), "59 min");
    // Unlike `duration`, a whole hour keeps its "0m" here.
    EXPECT_EQ(Formatters::minutes(60), "1h 0m");
    EXPECT_EQ(Formatters::minutes(125), "2h 5m");
    EXPECT_EQ(Formatters::minutes(std::nullopt), "\u2014");
}

TEST(Formatters, PowerAndTemperature) {
    SettingsGuard guard;
    // Below 1 W the figure switches to milliwatts. Between 1 and 10 W there are two decimals,
    // picked before rounding, hence "10.00 W" for 9.999.
    EXPECT_EQ(Formatters::power(0.5), "500 mW");
    EXPECT_EQ(Formatters::power(9.999), "10.00 W");
    EXPECT_EQ(Formatters::power(12.34), "12.3 W");
    EXPECT_EQ(Formatters::power(std::nullopt), "Unavailable");
    EXPECT_EQ(Formatters::temperature(50), "50 \u00B0C");
    EXPECT_EQ(Formatters::temperature(std::nullopt), "Unavailable");
    Formatters::temperatureUnit = TemperatureUnit::fahrenheit;
    // 50 * 9 / 5 + 32 = 122; the input stays in Celsius whatever the setting.
    EXPECT_EQ(Formatters::temperature(50), "122 \u00B0F");
}

TEST(Formatters, UnitEnumerations) {
    EXPECT_EQ(temperatureUnitFromString("fahrenheit"), TemperatureUnit::fahrenheit);
    EXPECT_EQ(rateUnitFromString("bits"), RateUnit::bits);
    EXPECT_EQ(cpuScaleFromString("perMac"), CPUScale::perMac);
    // Names are matched with their case, and an unknown one gives an empty result rather than a
    // default.
    EXPECT_FALSE(cpuScaleFromString("PerMac"));
    EXPECT_EQ(toString(CPUScale::perCore), "perCore");
}

// The application calls setlocale(LC_ALL, ""); a comma-decimal locale must not leak into figures.
// The locale is compiled into the build folder (LOCPATH), which this test alone points glibc at:
// set for the whole run, every program the tests start would look for its own locale there.
TEST(Formatters, IndependentOfTheProcessLocale) {
    // Copied into a string because a later `setlocale` call may overwrite the buffer the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* outer = std::getenv("LOCPATH");
    // Copied for the same reason: `setenv` below may invalidate what `getenv` returned. An empty
    // optional records that the variable was not set, so it can be unset again.
    const std::optional<std::string> before = outer ? std::optional<std::string>(outer) : std::nullopt;
    setenv("LOCPATH", QUILLMERE_TEST_LOCALES, 1);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // Put back before the skip below, so that both ways out leave the environment as it was. A
    // failed `setlocale` changes nothing, so the skip has no locale to restore.
    if (before) setenv("LOCPATH", before->c_str(), 1);
    else unsetenv("LOCPATH");
    if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not available";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Without this check the figures below would pass under a locale with a decimal point and
    // prove nothing.
    EXPECT_STREQ(probe, "1,5") << "the locale is really comma-decimal";
    EXPECT_EQ(Formatters::rate(1500, RateUnit::bytes), "1.5 KB/s");
    EXPECT_EQ(Formatters::bytes(1048576.0), "1.00 MB");
    EXPECT_EQ(Formatters::storage(1'234'567), "1.2 MB");
    EXPECT_EQ(Formatters::power(12.34), "12.3 W");
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this line and later
    // tests don't inherit the German locale.
    std::setlocale(LC_ALL, previous.c_str());
}
