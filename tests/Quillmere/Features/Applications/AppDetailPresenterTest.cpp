/*
 * Tests how the application detail turns a snapshot, its processes and its history rows into texts
 * and chart points. All input is made by hand and the current time is passed in, so running times
 * and range starts do not depend on the clock. Figures are looked up by label, while their order
 * is checked once as a whole list.
 */
#include <gtest/gtest.h>

#include "Features/Applications/AppDetailPresenter.h"
#include "support/Snapshots.h"

using namespace quillmere;
namespace P = AppDetailPresenter;

namespace {

const Date kNow = test::kMay1;

// An unknown label gives "(none)", so a missing figure fails as a readable mismatch.
std::string stat(const P::View& view, const std::string& label) {
    for (const auto& s : view.stats)
        if (s.label == label) return s.value;
    return "(none)";
}

AppRow row(int64_t bucket, double cpu, double mem) {
    return AppRow{.bucket = bucket, .appKey = "/a.desktop", .cpu = cpu, .mem = mem};
}

} // namespace

TEST(AppDetailPresenter, FiguresInTheirOrderWithWhatIsMissing) {
    const ApplicationSnapshot full{.key = "/usr/share/applications/org.example.Editor.desktop",
                                   .name = "Editor",
                                   .bundleID = "org.example.Editor",
                                   .bundlePath = "/usr/share/applications/org.example.Editor.desktop",
                                   .pids = {10, 11, 12},
                                   .cpu = 0.25,
                                   .memory = 3ull << 20,
                                   .diskReadRate = 1024,
                                   .diskWriteRate = 0,
                                   .gpu = 0.237,
                                   .threads = 17,
                                   .startTime = kNow - 7200,
                                   .isRunningApp = true};
    // The process list is left empty on purpose: the count of 3 below has to come from the
    // snapshot's pids.
    const P::View view = P::present(full, {}, HistoryRange::hours24, {}, kNow);
    EXPECT_EQ(view.title, "Editor");
    std::vector<std::string> labels;
    for (const auto& s : view.stats) labels.push_back(s.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"CPU", "Memory", "Processes", "Threads", "Energy", "GPU", "Disk read",
                                                "Disk write", "Running since"}));
    EXPECT_EQ(stat(view, "Processes"), "3");
    EXPECT_EQ(stat(view, "Threads"), "17");
    // 0.237 is 23.7 percent, which rounds to 24.
    EXPECT_EQ(stat(view, "GPU"), "24%"); // no decimals
    // The snapshot sets no energy figure, yet the label keeps its place in the list.
    EXPECT_EQ(stat(view, "Energy"), "Unavailable");
    EXPECT_EQ(stat(view, "Running since"), "2h");
    EXPECT_EQ(view.bundleLine, "org.example.Editor");
    EXPECT_TRUE(view.canReveal);
    EXPECT_TRUE(view.canShow);

    // An executable without an entry: nothing to reveal or launch, still something to quit.
    const ApplicationSnapshot bare{.key = "exe:worker", .name = "worker", .pids = {20}};
    const P::View plain = P::present(bare, {}, HistoryRange::hours24, {}, kNow);
    EXPECT_EQ(stat(plain, "GPU"), "Unavailable");
    // A missing start time shows as a dash, unlike the missing GPU figure, which is spelled out.
    EXPECT_EQ(stat(plain, "Running since"), "\u2014");
    EXPECT_EQ(plain.bundleLine, std::nullopt);
    EXPECT_FALSE(plain.canReveal);
    EXPECT_FALSE(plain.canShow);
}

TEST(AppDetailPresenter, ChartsNeedTwoRows) {
    const ApplicationSnapshot app{.key = "/a.desktop", .name = "A"};
    EXPECT_EQ(P::present(app, {}, HistoryRange::hours24, {}, kNow).history, std::nullopt);
    EXPECT_EQ(P::present(app, {}, HistoryRange::hours24, {row(1000, 0.5, 10)}, kNow).history, std::nullopt);

    const auto history = P::present(app, {}, HistoryRange::hours24, {row(1000, 0.5, 10), row(1060, 1.5, 30)}, kNow).history;
    ASSERT_TRUE(history);
    // Both charts take their dates from the same buckets and differ only in the column they plot.
    EXPECT_EQ(history->memory, (std::vector<P::Point>{{1000, 10}, {1060, 30}}));
    EXPECT_EQ(history->cpu, (std::vector<P::Point>{{1000, 0.5}, {1060, 1.5}}));
    EXPECT_EQ(history->memoryCaption, "Memory over 24 hours");
    EXPECT_EQ(history->cpuCaption, "CPU over 24 hours");
    // Two rows of zeros still make a history: the number of rows decides, not their values.
    const auto week = P::present(app, {}, HistoryRange::days7, {row(1000, 0, 0), row(1060, 0, 0)}, kNow).history;
    EXPECT_EQ(week->memoryCaption, "Memory over 7 days");
    EXPECT_EQ(week->cpuCaption, "CPU over 7 days");

    // Seven days are 7 * 86400 = 604800 seconds.
    EXPECT_EQ(P::since(HistoryRange::days7, kNow), kNow - 604'800);
    EXPECT_EQ(P::rangeTitles(), (std::vector<std::string>{"1H", "12H", "24H", "7D", "30D"}));
}

TEST(AppDetailPresenter, ListsTheThirtyLargestProcesses) {
    ApplicationSnapshot app{.key = "exe:many", .name = "many"};
    std::vector<ProcessSnapshot> processes; // largest first, as the model gives them
    // Memory falls from 45 MiB to 1 MiB while CPU rises, so a list ordered by CPU would start with
    // pid 1044 instead of 1000.
    for (int i = 0; i < 45; ++i) {
        app.pids.push_back(1000 + i);
        processes.push_back({.pid = 1000 + i, .name = "many", .cpu = 0.01 * i, .memory = (45ull - i) << 20});
    }
    const P::View view = P::present(app, processes, HistoryRange::hours24, {}, kNow);
    ASSERT_EQ(view.processes.size(), 30u);
    EXPECT_EQ(view.processes.front(),
              (P::ProcessLine{.pid = 1000, .name = "many", .pidText = "pid 1000", .cpu = "0.0%", .memory = "45.0 MB"}));
    // Thirty lines from pid 1000 on end at 1029; the processes from 1030 to 1044 are left out.
    EXPECT_EQ(view.processes.back().pid, 1029);
    // The figure counts every pid, also those without a line in the list.
    EXPECT_EQ(stat(view, "Processes"), "45");
}
