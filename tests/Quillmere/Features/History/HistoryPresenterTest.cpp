/*
 * Checks how HistoryState and the HistoryPresenter functions turn recorded rows into what the
 * history view shows. A test calls state.load for a range, hands the number it returns to setRows,
 * setTop, setEarliest or setSize, and then reads the result of P::present. That number ties an
 * answer to its load, so the load has to come first and a later load makes the earlier number
 * stale. Tests of chart points and axis labels skip the state and call P::charts on rows directly.
 * Expected points and texts are written out in full, so a change of grain, rounding or wording
 * shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Features/History/HistoryPresenter.h"
#include "support/ZoneGuard.h"

using namespace quillmere;
namespace P = HistoryPresenter;

namespace {

// The totals are chosen to give round rates over the 60 seconds of res: 60'000 in is 1000 B/s and
// 6'000 written is 100 B/s. GPU, temperature and battery are not set, so a plain row yields five
// charts.
SystemRow row(int64_t bucket) {
    return {.bucket = bucket, .res = 60, .cpu = 0.5, .memUsed = 4e9, .pressure = 30, .diskWrite = 6'000, .netIn = 60'000};
}

// The date function ignores its argument and returns a fixed text, which keeps the subtitle
// independent of the machine's time zone and locale.
P::Settings settings(RateUnit unit = RateUnit::bytes) {
    return {.retentionDays = 30, .rateUnit = unit, .date = [](Date) { return std::string("4 Mar 2025, 10:15"); }};
}

std::vector<std::string> titles(const std::vector<P::Chart>& charts) {
    std::vector<std::string> out;
    for (const auto& c : charts) out.push_back(c.title);
    return out;
}

// Returns a pointer into the caller's vector, or null when no chart has that kind. The vector must
// outlive the pointer, so callers that keep the result also keep the charts in a named variable.
const P::Chart* chart(const std::vector<P::Chart>& charts, P::ChartKind kind) {
    for (const auto& c : charts)
        if (c.kind == kind) return &c;
    return nullptr;
}

} // namespace

TEST(HistoryPresenter, OneRowIsStillCollectingTwoAreCharted) {
    HistoryState state;
    const uint64_t asked = state.load(HistoryRange::hours24);
    // Before any rows arrive the state already counts as collecting, the same as with the single
    // row below.
    EXPECT_TRUE(P::present(state, settings()).collecting);
    state.setRows(asked, {row(1000)});
    auto view = P::present(state, settings());
    EXPECT_TRUE(view.collecting);
    EXPECT_TRUE(view.charts.empty());
    // The same number is accepted again because no other load came between, and the second list
    // replaces the first rather than adding to it.
    state.setRows(asked, {row(1000), row(1060)});
    view = P::present(state, settings());
    EXPECT_FALSE(view.collecting);
    EXPECT_EQ(titles(view.charts),
              (std::vector<std::string>{"CPU", "Memory used", "Memory pressure", "Network download", "Disk write"}));
    EXPECT_EQ(view.charts[0].points, (std::vector<P::Point>{{1000, 0.5}, {1060, 0.5}}));
    // CPU is a fraction, so its axis is fixed at 1.0, while pressure is a percentage and ends at
    // 100. Memory used has no fixed top.
    EXPECT_EQ(view.charts[0].yMax, 1.0);
    EXPECT_EQ(view.charts[1].yMax, std::nullopt);
    EXPECT_EQ(view.charts[2].yMax, 100.0);
}

// The GPU, temperature and battery cards come only with rows that hold their figure, and then have
// points only at those rows, in the table's order.
TEST(HistoryPresenter, OptionalCardsOnlyWhereRecorded) {
    // The pointer to member lets one loop set a different optional figure for each case. The order
    // lists show where the card lands: GPU goes between pressure and network, temperature and
    // battery after disk.
    struct Case {
        std::optional<double> SystemRow::*figure;
        P::ChartKind kind;
        std::string title;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases{
        {&SystemRow::gpu, P::ChartKind::gpu, "GPU",
         {"CPU", "Memory used", "Memory pressure", "GPU", "Network download", "Disk write"}},
        {&SystemRow::cpuTemp, P::ChartKind::temperature, "CPU temperature",
         {"CPU", "Memory used", "Memory pressure", "Network download", "Disk write", "CPU temperature"}},
        {&SystemRow::batteryPct, P::ChartKind::battery, "Battery",
         {"CPU", "Memory used", "Memory pressure", "Network download", "Disk write", "Battery"}},
    };
    for (const Case& c : cases) {
        std::vector<SystemRow> rows{row(0), row(60), row(120)};
        EXPECT_EQ(chart(P::charts(rows, RateUnit::bytes), c.kind), nullptr) << c.title;
        // Only the middle of the three rows gets the figure, so the chart must hold the single
        // point {60, 42}, with nothing, not even a zero, at 0 and 120.
        rows[1].*c.figure = 42;
        const auto charts = P::charts(rows, RateUnit::bytes);
        EXPECT_EQ(titles(charts), c.order);
        const P::Chart* shown = chart(charts, c.kind);
        ASSERT_NE(shown, nullptr) << c.title;
        EXPECT_EQ(shown->title, c.title);
        EXPECT_EQ(shown->points, (std::vector<P::Point>{{60, 42}})) << c.title;
    }
}

// Rows of different lengths share one chart, so each total is divided by the seconds it covers:
// 9'000'000 over 900 s is 10'000 B/s, and 60'000 over 60 s is 1000 B/s. Without the division the
// quarter hour would stand 150 times higher than the minute instead of 10 times.
TEST(HistoryPresenter, RatesAreTotalsOverTheBucketLength) {
    SystemRow quarter = row(900);
    quarter.res = 900;
    quarter.netIn = 9'000'000;
    quarter.diskWrite = 4'500'000;
    SystemRow broken = row(1800);
    broken.res = 0; // no rate, so no point, rather than an infinite one
    const auto charts = P::charts({row(0), quarter, broken}, RateUnit::bytes);
    EXPECT_EQ(chart(charts, P::ChartKind::network)->points, (std::vector<P::Point>{{0, 1000}, {900, 10'000}}));
    EXPECT_EQ(chart(charts, P::ChartKind::disk)->points, (std::vector<P::Point>{{0, 100}, {900, 5000}}));
    // A row without a length loses its rate points but keeps its CPU point, as an average needs no
    // division by time.
    EXPECT_EQ(chart(charts, P::ChartKind::cpu)->points.size(), 3u);
}

// A long range holds hours, then the last day's minutes: the minutes are drawn as hours too, so the
// line keeps one grain to its end, and the hour still filling is a rate over the minutes it has.
TEST(HistoryPresenter, FinerRowsAtTheEndAreDrawnAtTheCoarsestGrain) {
    SystemRow hour = row(0);
    hour.res = 3600;
    hour.netIn = 3'600'000;
    std::vector<SystemRow> rows{hour};
    for (int minute = 0; minute < 20; ++minute) { // 20 minutes of the next hour, the last one busy
        SystemRow m = row(3600 + 60 * minute);
        m.cpu = minute == 19 ? 1.0 : 0.05;
        m.netIn = minute == 19 ? 6'000'000 : 0;
        // Only the first ten minutes have a temperature. The hour's value must be the mean of
        // those, 50; counting the empty minutes as zero would give 25.
        m.cpuTemp = minute < 10 ? std::optional(50.0) : std::nullopt;
        rows.push_back(m);
    }
    const auto charts = P::charts(rows, RateUnit::bytes);
    const auto& cpu = chart(charts, P::ChartKind::cpu)->points;
    ASSERT_EQ(cpu.size(), 2u);
    EXPECT_EQ(cpu[1].date, 3600);
    // The twenty minutes are averaged, not sampled: 19 × 0.05 + 1.0 is 1.95, and over 20 that is
    // 0.0975, so the busy last minute raises the point without setting it. The comparison allows a
    // tiny difference because the sum is in floating point.
    EXPECT_NEAR(cpu[1].value, (19 * 0.05 + 1.0) / 20, 1e-12);
    // 6'000'000 over the 1200 seconds present is 5000 B/s. Dividing by a full 3600 would give
    // about 1667 and make the line dip at its end.
    EXPECT_EQ(chart(charts, P::ChartKind::network)->points,
              (std::vector<P::Point>{{0, 1000}, {3600, 6'000'000.0 / 1200}})); // over 20 minutes, not the hour
    // The first hour has no temperature and so gets no point, even though it has one in the other
    // charts.
    EXPECT_EQ(chart(charts, P::ChartKind::temperature)->points, (std::vector<P::Point>{{3600, 50}}));
}

TEST(HistoryPresenter, AxisLabels) {
    // The unit is fixed when the charts are built, and axisLabel takes no unit of its own. The
    // cases hold references to these two vectors, so they have to be named variables that live
    // through the loop.
    const auto bits = P::charts({row(0), row(60)}, RateUnit::bits);
    const auto bytes = P::charts({row(0), row(60)}, RateUnit::bytes);
    struct Case {
        const std::vector<P::Chart>& charts;
        P::ChartKind kind;
        double value;
        std::string label;
    };
    // Rates use steps of 1000, and bits multiply by 8 first: 1500 B/s becomes 12'000 bits, "12.0
    // Kbps". Memory uses steps of 1024, so 8589934592, which is 8 × 2^30, reads "8.00 GB".
    // Pressure is cut rather than rounded, so 57.9 stays "57%".
    for (const Case& c : std::vector<Case>{{bits, P::ChartKind::disk, 1500, "1.5 KB/s"}, // bytes whatever the choice
                                           {bits, P::ChartKind::network, 1500, "12.0 Kbps"},
                                           {bytes, P::ChartKind::network, 1500, "1.5 KB/s"},
                                           {bytes, P::ChartKind::pressure, 57.9, "57%"},
                                           {bytes, P::ChartKind::pressure, 100, "100%"},
                                           {bytes, P::ChartKind::cpu, 0.5, "50%"},
                                           {bytes, P::ChartKind::memory, 8589934592.0, "8.00 GB"}})
        EXPECT_EQ(P::axisLabel(*chart(c.charts, c.kind), c.value), c.label) << c.value;
    // A value slightly below zero must not show as "-0%", and a value that is not a number gets a
    // dash instead of a figure.
    EXPECT_EQ(P::wholePercent(-0.4), "0%");
    EXPECT_EQ(P::wholePercent(std::numeric_limits<double>::quiet_NaN()), "\u2014");
}

TEST(HistoryPresenter, ApplicationsCard) {
    HistoryState state;
    const uint64_t asked = state.load(HistoryRange::days7);
    // The title follows the range as soon as it is loaded, while the list is still empty.
    auto view = P::present(state, settings());
    EXPECT_EQ(view.appsTitle, "Applications over 7 days");
    EXPECT_TRUE(view.apps.empty());
    EXPECT_TRUE(view.noApps);

    std::vector<AppUsageSummary> top;
    for (int i = 0; i < 30; ++i)
        top.push_back({.appKey = "exe:app" + std::to_string(i), .name = "App " + std::to_string(i),
                       .avgCPU = 0.4 - i * 0.01, .peakMemory = 512 * 1024 * 1024, .energyJ = 7200});
    // The second app gets no CPU but stays second, which shows that the presenter keeps the order
    // it is given and does not sort by CPU.
    top[1].avgCPU = 0;
    state.setTop(asked, top);
    view = P::present(state, settings());
    // Thirty apps go in and the list is cut to twelve.
    ASSERT_EQ(view.apps.size(), 12u);
    EXPECT_FALSE(view.noApps);
    EXPECT_EQ(view.apps[0].key, "exe:app0");
    EXPECT_EQ(view.apps[0].name, "App 0");
    // No per-process energy on Linux: the line ends at the peak memory.
    EXPECT_EQ(view.apps[0].value, "40% avg \u00B7 peak 512 MB");
    EXPECT_EQ(view.apps[0].fraction, 1.0);
    EXPECT_EQ(view.apps[1].fraction, 0.0);
    // Bars are measured against the highest average, here 0.4, so the third app at 0.38 fills 95 %
    // of its bar.
    EXPECT_DOUBLE_EQ(view.apps[2].fraction, 0.38 / 0.4);

    // All under 1 %: measured against 1 %.
    state.setTop(asked, {{.appKey = "a", .name = "A", .avgCPU = 0.005}, {.appKey = "b", .name = "B", .avgCPU = 0.001}});
    view = P::present(state, settings());
    // The scale never drops below 0.01, so 0.005 fills half the bar. Measured against itself it
    // would fill the whole bar and make an idle app look busy.
    EXPECT_DOUBLE_EQ(view.apps[0].fraction, 0.5);
    EXPECT_EQ(view.apps[0].value, "0.5% avg") << "no memory measured: no peak of 0 B";
}

// A history that can't be opened or written is named with the Data settings' reason and the way
// there: in place of "Still collecting", or over the charts of what could still be read.
TEST(HistoryPresenter, AHistoryThatIsNotSavedSaysWhy) {
    // The message contains a clock time, so the zone is pinned: the error lies 1800 seconds before
    // 10:00 UTC and must read 09:30.
    test::ZoneGuard utc("UTC");
    const Date now = 1'800'007'200; // 10:00 UTC
    const TimedError junk{.message = "file is not a database", .date = now - 1'800};
    const std::string why = "History hasn't been saved since 09:30: file is not a database. "
                            "Settings \u2192 Data shows where the database is kept.";
    struct Case {
        const char* what;
        std::vector<SystemRow> rows;
        std::optional<TimedError> error;
        bool problem, collecting;
        size_t charts;
    };
    // An error turns collecting off even with fewer than two rows, so the two messages never
    // appear together in these cases. Two rows still give their five charts under the problem.
    for (const Case& c : std::vector<Case>{
             {"working, nothing yet", {}, std::nullopt, false, true, 0},
             {"unusable, nothing read", {}, junk, true, false, 0},
             {"unusable, one row not yet written", {row(0)}, junk, true, false, 0},
             {"not written, older rows read", {row(0), row(60)}, junk, true, false, 5},
         }) {
        HistoryState state;
        state.setRows(state.load(HistoryRange::hours24), c.rows);
        auto s = settings();
        s.historyError = c.error;
        s.now = now;
        const auto view = P::present(state, s);
        ASSERT_EQ(view.problem.has_value(), c.problem) << c.what;
        if (c.problem) {
            EXPECT_EQ(view.problem, (P::Problem{.title = "History isn't being saved", .message = why})) << c.what;
        }
        EXPECT_EQ(view.collecting, c.collecting) << c.what;
        EXPECT_EQ(view.charts.size(), c.charts) << c.what;
        EXPECT_TRUE(view.noApps) << c.what;
    }
}

TEST(HistoryPresenter, SubtitleOnlyOnceTheHistoryHasARow) {
    HistoryState state;
    const uint64_t asked = state.load(HistoryRange::hours24);
    state.setRows(asked, {row(0), row(60)}); // rows not yet written count for the charts only
    state.setSize(asked, 3 * 1024 * 1024);
    // Rows and a size alone give no subtitle; it waits for the earliest date, which is set next.
    EXPECT_EQ(P::present(state, settings()).subtitle, std::nullopt);
    state.setEarliest(asked, 1'741'083'300);
    auto s = settings();
    // A value other than the helper's 30 shows that the day count is taken from the settings.
    s.retentionDays = 14;
    EXPECT_EQ(P::present(state, s).subtitle, "Recording since 4 Mar 2025, 10:15 \u00B7 3.00 MB on disk \u00B7 kept 14 days");
}

// A new range shows its title at once and keeps the old figures until its own arrive; the
// answers of a range left meanwhile never land.
TEST(HistoryPresenter, ASupersededLoadIsDropped) {
    HistoryState state;
    const uint64_t day = state.load(HistoryRange::hours24);
    // This second load makes the number in day stale, although nothing has been answered yet.
    const uint64_t week = state.load(HistoryRange::days7);
    auto view = P::present(state, settings());
    EXPECT_EQ(view.appsTitle, "Applications over 7 days");

    EXPECT_TRUE(state.setRows(week, {row(0), row(60), row(120)}));
    EXPECT_TRUE(state.setTop(week, {{.appKey = "w", .name = "Week"}}));
    // The late answers arrive after the valid ones, where accepting them would overwrite the
    // week's rows and apps. A false result tells the caller that the answer was dropped.
    EXPECT_FALSE(state.setRows(day, {row(0)}));
    EXPECT_FALSE(state.setTop(day, {{.appKey = "d", .name = "Day"}}));
    EXPECT_FALSE(state.setEarliest(day, 5));
    EXPECT_FALSE(state.setSize(day, 5));
    view = P::present(state, settings());
    EXPECT_EQ(state.rows().size(), 3u);
    EXPECT_EQ(view.apps.at(0).name, "Week");
    // Had the stale earliest date of 5 been stored, a subtitle would appear here.
    EXPECT_EQ(view.subtitle, std::nullopt);

    // Back to a range already seen: a new load, and the previous rows stay meanwhile.
    const uint64_t again = state.load(HistoryRange::hours24);
    // The number belongs to the load, not to the range, so an old answer for the same range can't
    // pass as the new one.
    EXPECT_NE(again, day);
    EXPECT_EQ(state.rows().size(), 3u);
    // The week's number is now stale as well. Its empty list must be refused, or it would wipe the
    // rows kept on show.
    EXPECT_FALSE(state.setRows(week, {}));
}

TEST(HistoryPresenter, ExportNames) {
    // The CSV name carries its extension and the image name does not, so code that uses the image
    // name has to allow for that. The heading uses the long form of the range.
    EXPECT_EQ(P::csvName(HistoryRange::hours24), "Quillmere-24H.csv");
    EXPECT_EQ(P::imageName(HistoryRange::hours24), "Quillmere-24H");
    EXPECT_EQ(P::imageName(HistoryRange::days7), "Quillmere-7D");
    EXPECT_EQ(P::heading(HistoryRange::days30), "Quillmere \u2014 30 days");
}
