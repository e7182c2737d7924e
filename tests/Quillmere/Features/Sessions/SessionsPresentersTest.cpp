/*
 * Checks the text that two presenters make out of session data: the detail view of one summary,
 * and the recording card, saved rows and selection of the sessions list. Everything runs on plain
 * values, with no widget, database or clock: times go in as numbers, and the saved rows get their
 * date wording from a lambda. Most cases begin with the same filled summary, change or clear a
 * field on their own copy and present it again. Its JSON also serves as the stored text that rows
 * are listed by and selections are decoded from.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Features/Sessions/SessionDetailPresenter.h"
#include "Features/Sessions/SessionsPresenter.h"

using namespace quillmere;
namespace D = SessionDetailPresenter;
namespace S = SessionsPresenter;

namespace {

// Returned by value, so a test may alter its copy freely. The app lists stay empty here, which the
// first test relies on when it expects no app lines.
SessionSummary summary() {
    SessionSummary s;
    s.name = "Build";
    s.start = 1'700'000'000;
    s.end = s.start + 3720; // 1h 2m
    // Fractions that fall between whole percents, so the rounding shows: 0.254 gives 25%, and
    // 0.916 gives 92% where cutting off would give 91%.
    s.cpu = {.average = 0.254, .peak = 0.916};
    s.memoryUsed = {.average = 8e9, .peak = 9.5e9};
    s.memoryPressurePeak = "Elevated";
    s.swapPeak = 1.5e9;
    s.gpu = SessionSummary::Stat{.average = 0.42, .peak = 0.99};
    s.diskRead = 2e9;
    s.diskWrite = 5e8;
    s.netIn = 3e8;
    s.netOut = 1e7;
    s.batteryStart = 80;
    s.batteryEnd = 64;
    return s;
}

// A label that isn't found yields a text no test expects, so the comparison fails with something
// readable instead of stopping the run.
std::string value(const D::View& view, const std::string& label) {
    for (const auto& stat : view.stats)
        if (stat.label == label) return stat.value;
    return "(missing)";
}

} // namespace

TEST(SessionDetailPresenter, NineFiguresInOrder) {
    const auto view = D::present(summary());
    EXPECT_EQ(view.title, "Build");
    std::vector<std::string> labels;
    for (const auto& stat : view.stats) labels.push_back(stat.label);
    // Comparing the whole list pins the count and the order; the lookups by label below would
    // notice neither.
    EXPECT_EQ(labels, (std::vector<std::string>{"Duration", "CPU avg / peak", "Memory avg / peak", "Pressure peak",
                                                "Swap peak", "GPU avg", "Disk read / written", "Network \u2193 / \u2191",
                                                "Battery"}));
    EXPECT_EQ(value(view, "Duration"), "1h 2m");
    EXPECT_EQ(value(view, "CPU avg / peak"), "25% / 92%");
    EXPECT_EQ(value(view, "Pressure peak"), "Elevated");
    EXPECT_EQ(value(view, "GPU avg"), "42%"); // the average only
    EXPECT_EQ(value(view, "Battery"), "80% \u2192 64%");
    // Only the separator is checked, which leaves the wording of the byte amounts open.
    EXPECT_NE(value(view, "Memory avg / peak").find(" / "), std::string::npos);
    EXPECT_FALSE(view.launched);
    EXPECT_FALSE(view.quit);
    EXPECT_TRUE(view.apps.empty()); // the heading stands alone
}

TEST(SessionDetailPresenter, WhatLinuxDoesNotReport) {
    SessionSummary s = summary();
    // The two absences read differently: a missing GPU figure is named as such, a missing battery
    // is a dash.
    s.gpu.reset();
    s.batteryStart.reset();
    s.batteryEnd.reset();
    const auto without = D::present(s);
    EXPECT_EQ(value(without, "GPU avg"), "Unavailable");
    EXPECT_EQ(value(without, "Battery"), "\u2014");

    s.batteryStart = 80; // a start without an end shows the start twice
    EXPECT_EQ(value(D::present(s), "Battery"), "80% \u2192 80%");

    // The length comes from the dates alone, with no sample recorded.
    s.samples = 0;
    s.end = s.start + 42;
    EXPECT_EQ(value(D::present(s), "Duration"), "42s");
}

TEST(SessionDetailPresenter, TopTenByProcessorTimeWithoutAnEnergyPart) {
    SessionSummary s = summary();
    // Every fifth app gets 100 s and the others their own index, so five tie at the top and 24,
    // 23, 22, 21 and 19 fill the rest; 20 is already among the ties.
    for (int i = 0; i < 25; ++i)
        s.apps.push_back({.key = "k" + std::to_string(i), .name = "App " + std::to_string(i),
                          .cpuSeconds = static_cast<double>(i % 5 == 0 ? 100 : i), .peakMemory = 200.0 * (1 << 20), .energyJ = 7200});
    const auto view = D::present(s);
    ASSERT_EQ(view.apps.size(), 10u);
    // Equal seconds keep their stored order: 0, 5, 10, 15, 20 all have 100.
    std::vector<std::string> keys;
    for (const auto& line : view.apps) keys.push_back(line.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"k0", "k5", "k10", "k15", "k20", "k24", "k23", "k22", "k21", "k19"}));
    EXPECT_EQ(view.apps[0].name, "App 0");
    // 7,200 J would be "2.0 Wh"; Linux has no per-process energy, so the line ends at the memory.
    EXPECT_EQ(view.apps[0].figure, "1 min CPU \u00b7 peak 200 MB");
    EXPECT_EQ(view.apps[0].figure.find("Wh"), std::string::npos);
    // App 0 comes first both in the stored list and in the view, so index 0 is the same app on
    // either side.
    s.apps[0].peakMemory = 0; // kernel threads: no memory of their own, no "peak 0 B"
    EXPECT_EQ(D::present(s).apps[0].figure, "1 min CPU");

    s.launchedApps = {"Calendar", "Terminal"};
    s.quitApps = {"Mail"};
    const auto lists = D::present(s);
    EXPECT_EQ(lists.launched, "Launched: Calendar, Terminal");
    EXPECT_EQ(lists.quit, "Quit: Mail");
}

TEST(SessionsPresenter, RecordingCardInItsTwoStates) {
    // No start means nothing is recording, and the elapsed text is then empty, not "0s".
    EXPECT_EQ(S::recording(std::nullopt, 1000), (S::Recording{.running = false, .title = "New session", .elapsed = ""}));
    struct Case {
        double seconds;
        const char* elapsed;
    };
    // Whole seconds in the first minute, then minutes, then hours and minutes.
    for (const Case& c : {Case{0, "0s"}, Case{59.9, "59s"}, Case{60, "1 min"}, Case{119, "1 min"}, Case{3599, "59 min"},
                          Case{3600, "1h"}, Case{3660, "1h 1m"}}) {
        // Starting at 500 and not at zero shows that the difference is what counts. Part units are
        // cut off, not rounded: 59.9 s stays "59s".
        const auto r = S::recording(500.0, 500.0 + c.seconds);
        EXPECT_TRUE(r.running);
        EXPECT_EQ(r.title, "Recording");
        EXPECT_EQ(r.elapsed, c.elapsed) << c.seconds;
    }
}

TEST(SessionsPresenter, SavedListsOnlySessionsWithASummary) {
    const std::string json = summary().toJSON();
    const std::vector<StoredSession> stored{
        {.id = 4, .name = "Running", .start = 4000, .end = std::nullopt, .summaryJSON = std::nullopt},
        {.id = 3, .name = "  ", .start = 3000, .end = 3000 + 125, .summaryJSON = json},
        {.id = 2, .name = "No end", .start = 2000, .end = std::nullopt, .summaryJSON = json},
        {.id = 1, .name = "Never finished", .start = 1000, .end = 1010, .summaryJSON = std::nullopt},
    };
    // The summary decides what is listed, not the end: row 1 has an end but is dropped, row 2 has
    // none and is kept. Name and length come from the row itself, since the shared JSON would say
    // "Build" and 1h 2m.
    const auto rows = S::saved(stored, [](Date d) { return "at " + std::to_string(static_cast<int>(d)); });
    ASSERT_EQ(rows.size(), 2u);
    // A reader hears each row by what it shows, and each delete button by the record it deletes.
    EXPECT_EQ(rows[0], (S::Row{.id = 3,
                               .name = "  ",
                               .detail = "at 3000 \u00b7 2 min",
                               .spoken = "  , at 3000, 2 min",
                               .deleteName = "Delete session record \u201c  \u201d, at 3000, 2 min"}));
    // Without an end, the length goes from all three texts together with its separator.
    EXPECT_EQ(rows[1], (S::Row{.id = 2,
                               .name = "No end",
                               .detail = "at 2000",
                               .spoken = "No end, at 2000",
                               .deleteName = "Delete session record \u201cNo end\u201d, at 2000"}));

    // Two of one name begun in the same minute: their delete buttons differ by the length.
    const std::vector<StoredSession> twins{{.id = 6, .name = "Build", .start = 6030, .end = 6030 + 45, .summaryJSON = json},
                                           {.id = 5, .name = "Build", .start = 6000, .end = 6000 + 300, .summaryJSON = json}};
    // Whole division puts both starts, 6030 and 6000, in minute 100.
    const auto twinRows = S::saved(twins, [](Date d) { return "at minute " + std::to_string(static_cast<int>(d) / 60); });
    ASSERT_EQ(twinRows.size(), 2u);
    EXPECT_EQ(twinRows[0].deleteName, "Delete session record \u201cBuild\u201d, at minute 100, 45s");
    EXPECT_EQ(twinRows[1].deleteName, "Delete session record \u201cBuild\u201d, at minute 100, 5 min");
}

TEST(SessionsPresenter, ASelectionDecodesStrictlyOrShowsNothing) {
    const SessionSummary s = summary();
    StoredSession row{.id = 1, .name = "Build", .start = s.start, .end = s.end, .summaryJSON = s.toJSON()};
    EXPECT_EQ(S::selection(row), s);

    nlohmann::json missing = nlohmann::json::parse(s.toJSON());
    // One absent field in an otherwise full summary is enough to refuse it; no default is filled
    // in.
    missing.erase("memoryPressurePeak");
    for (const std::optional<std::string>& text :
         {std::optional<std::string>{}, std::optional<std::string>{"{not json"}, std::optional<std::string>{"{}"},
          std::optional<std::string>{missing.dump()}}) {
        row.summaryJSON = text;
        EXPECT_FALSE(S::selection(row).has_value()) << text.value_or("(none)");
    }
}
