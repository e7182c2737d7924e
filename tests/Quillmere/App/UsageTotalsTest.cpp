#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QCoreApplication>

#include "App/UsageTotals.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// Worker tasks captured instead of run, so a test decides when (and in which order) it runs.
struct CapturedWork {
    std::vector<std::function<void()>> tasks;
    WorkerPost post() {
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    void run(size_t i) {
        tasks.at(i)();
        QCoreApplication::sendPostedEvents();
    }
};

struct Clocks {
    Date wall = 1'800'000'000;
    double monotonic = 5000;
};

} // namespace

TEST(UsageTotals, RefreshesAtMostOnceAMinuteOnTheMonotonicClock) {
    test::TempDir dir;
    CapturedWork work;
    auto clocks = std::make_shared<Clocks>();
    UsageTotals totals(std::make_shared<HistoryStore>(dir / "history.sqlite"), work.post(),
                       AppClocks{.wall = [clocks] { return clocks->wall; },
                                 .monotonic = [clocks] { return clocks->monotonic; }});
    totals.refreshIfDue(); // never asked before
    EXPECT_EQ(work.tasks.size(), 1u);
    for (int i = 0; i < 30; ++i) {
        clocks->monotonic += 2;
        totals.refreshIfDue();
    }
    EXPECT_EQ(work.tasks.size(), 1u) << "60 s exactly is not more than a minute";
    // The wall clock set back an hour changes nothing; a minute on the monotonic clock does.
    clocks->wall -= 3600;
    clocks->monotonic += 0.5;
    totals.refreshIfDue();
    EXPECT_EQ(work.tasks.size(), 2u);
    clocks->monotonic += 10;
    totals.refreshIfDue();
    EXPECT_EQ(work.tasks.size(), 2u);
}

TEST(UsageTotals, AnOlderAnswerNeverReplacesANewerOne) {
    test::TempDir dir;
    const Date noon = 1'800'000'000 - std::fmod(1'800'000'000.0, 86'400) + 43'200;
    auto history = std::make_shared<HistoryStore>(
        dir / "history.sqlite", HistoryClock{.wall = [noon] { return noon; }, .monotonic = [] { return 0.0; }});
    CapturedWork work;
    UsageTotals totals(history, work.post(), AppClocks{.wall = [noon] { return noon + 600; }});
    int changes = 0;
    QObject::connect(&totals, &UsageTotals::dailyChanged, [&] { ++changes; });

    auto ingestMinutes = [&](Date from, int minutes, double cpu) {
        for (int i = 0; i <= minutes; ++i) {
            SystemSnapshot s = SystemSnapshot::empty(from + 60.0 * i);
            s.interval = 60;
            s.cpu->usage = cpu;
            s.disk.readBytesPerSec = 10;
            s.gpu.utilization = 0.5;
            history->ingest(s);
        }
        history->flush();
    };
    ingestMinutes(noon, 3, 0.2);

    totals.refresh(); // first request
    totals.refresh(); // second request
    work.run(1);      // the second's answer comes first
    ASSERT_EQ(changes, 1);
    const DailyUsage second = totals.daily();
    ASSERT_TRUE(second.cpuAverageToday);
    EXPECT_DOUBLE_EQ(*second.cpuAverageToday, 0.2);
    EXPECT_EQ(second.today.diskRead, 4 * 60 * 10) << "three stored minutes and the one still open";
    ASSERT_TRUE(second.gpuToday);
    EXPECT_EQ(second.gpuToday->avg, 0.5);

    ingestMinutes(noon + 240, 3, 0.6); // the history moves on meanwhile
    work.run(0);                       // the first, older request answers last
    EXPECT_EQ(totals.daily(), second);
    EXPECT_EQ(changes, 1);

    totals.refresh();
    work.run(2);
    EXPECT_EQ(changes, 2);
    EXPECT_GT(*totals.daily().cpuAverageToday, 0.2);
}

// Today's bytes hold what was measured since the last stored minute, so "today" is never below
// "since launch" for a program started today, in the first minute or between two answers of the
// history; a snapshot the history folded in before the page applied it counts once.
TEST(UsageTotals, TodayIsNeverBelowSinceLaunch) {
    test::TempDir dir;
    Date wall = startOfLocalDay(1'800'000'000) + 43'200;
    double monotonic = 7000;
    auto history = std::make_shared<HistoryStore>(
        dir / "history.sqlite", HistoryClock{.wall = [&] { return wall; }, .monotonic = [&] { return monotonic; }});
    CapturedWork work;
    UsageTotals totals(history, work.post(), AppClocks{.wall = [&] { return wall; }, .monotonic = [&] { return monotonic; }});

    // The engine's side: the history ingests a tick before the model applies it.
    auto tick = [&] {
        wall += 2;
        monotonic += 2;
        SystemSnapshot s = SystemSnapshot::empty(wall);
        s.interval = 2;
        s.monotonic = monotonic;
        s.network.inRate = 73;
        s.disk.writeBytesPerSec = 1000;
        history->ingest(s);
        return s;
    };
    auto agree = [&](const std::string& when) {
        EXPECT_DOUBLE_EQ(totals.daily().today.netIn, totals.launchTotals().netIn) << when;
        EXPECT_DOUBLE_EQ(totals.daily().today.diskWrite, totals.launchTotals().diskWrite) << when;
    };

    for (int i = 0; i < 5; ++i) totals.add(tick());
    EXPECT_GT(totals.launchTotals().netIn, 0);
    agree("before the history has answered");

    totals.refresh();
    const SystemSnapshot late = tick(); // in the history's answer, applied after it
    work.run(work.tasks.size() - 1);
    EXPECT_GE(totals.daily().today.netIn, totals.launchTotals().netIn);
    totals.add(late);
    agree("the answer already held the late tick");

    // Three minutes, with the history asked now and then and its minutes written on the way.
    for (int i = 0; i < 90; ++i) {
        totals.add(tick());
        if (i % 25 == 0) {
            totals.refresh();
            work.run(work.tasks.size() - 1);
        }
        agree("tick " + std::to_string(i));
    }

    // Past midnight, yesterday's bytes are not today's, whatever the history last said.
    const Date midnight = startOfLocalDay(wall) + 86'400 * 1.5;
    wall = startOfLocalDay(midnight) - 3;
    totals.add(tick());
    const SystemSnapshot first = tick();
    totals.add(first);
    EXPECT_DOUBLE_EQ(totals.daily().today.netIn, 2 * 73.0);
    EXPECT_EQ(totals.daily().todayStart, startOfLocalDay(first.timestamp));
}
