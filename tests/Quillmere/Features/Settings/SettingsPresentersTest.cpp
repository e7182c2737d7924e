/*
 * Checks the rules behind the settings tabs without a page or a window: plain values go in, and
 * titles, footers, ranges, rows or commands come out. Most tests run through a table of cases,
 * where an empty optional stands for "nothing to show" or "nothing changes". What would depend on
 * the computer, such as the mount table, the installed programs, the home folder or the time zone,
 * is passed in or pinned, so the results are the same everywhere. Only the check for an executable
 * file touches the disk, in a temporary folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>

#include "Features/Settings/DataPresenter.h"
#include "Features/Settings/GeneralPresenter.h"
#include "Features/Settings/MenuBarPresenter.h"
#include "Features/Settings/PrivacyPresenter.h"
#include "Features/Settings/UpdatesPresenter.h"
#include "Features/Shared/HistoryStatus.h"
#include "support/TempDir.h"
#include "support/ZoneGuard.h"

using quillmere::test::ZoneGuard;

using namespace quillmere;

namespace {

// Reduces the items to their metrics, so the cases compare the order alone; that the rest of an
// item travels along is checked separately.
std::vector<MenuMetric> order(const std::vector<MenuBarItemConfig>& items) {
    std::vector<MenuMetric> out;
    for (const auto& item : items) out.push_back(item.metric);
    return out;
}


} // namespace

TEST(MenuBarPresenter, MoveSwapsWithTheNeighbourAndStopsAtTheEnds) {
    using M = MenuMetric;
    const auto defaults = MenuBarItemConfig::defaults(); // cpu, memory, network, gpu, temperature, disk, battery, power
    struct Case {
        const char* name;
        MenuMetric metric;
        int offset;
        // Empty where the move must be refused. The caller can then tell "nothing moved" from a
        // new list and needn't store anything.
        std::optional<std::vector<MenuMetric>> expected;
    };
    for (const auto& c : std::vector<Case>{
             {"cpu down", M::cpu, +1, std::vector{M::memory, M::cpu, M::network, M::gpu, M::temperature, M::disk, M::battery, M::power}},
             {"gpu up", M::gpu, -1, std::vector{M::cpu, M::memory, M::gpu, M::network, M::temperature, M::disk, M::battery, M::power}},
             {"cpu up at the top", M::cpu, -1, std::nullopt},
             {"power down at the bottom", M::power, +1, std::nullopt},
         }) {
        const auto moved = MenuBarPresenter::move(defaults, c.metric, c.offset);
        // Ends the test on a mismatch, since the next lines read both optionals once `moved` is
        // set.
        ASSERT_EQ(moved.has_value(), c.expected.has_value()) << c.name;
        if (moved) {
            EXPECT_EQ(order(*moved), *c.expected) << c.name;
        }
    }

    // The items travel whole: switches, styles and captions stay with their metric.
    auto items = defaults;
    // Made different from the defaults, so an item rebuilt from its metric alone wouldn't match
    // after the move.
    items[0].style = MenuItemStyle::graph;
    items[0].showCaption = false;
    const auto moved = MenuBarPresenter::move(items, M::cpu, +1);
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)[1], items[0]);
    EXPECT_EQ((*moved)[0], items[1]);

    // A metric the list lacks moves nothing.
    EXPECT_EQ(MenuBarPresenter::move({defaults[0], defaults[1]}, M::power, -1), std::nullopt);
    // An offset of -1 is towards the start of the list and reads "up"; +1 reads "down".
    EXPECT_EQ(MenuBarPresenter::moveName(M::cpu, -1), "Move CPU up");
    EXPECT_EQ(MenuBarPresenter::moveName(M::temperature, +1), "Move Temperature down");
}

// A stored interval reads as the whole number its stepper shows; only hand edits fall outside.
TEST(GeneralPresenter, StepperValuesDropTheFractionAndStayInRange) {
    const GeneralPresenter::Range range = GeneralPresenter::windowOpen().range;
    EXPECT_EQ(range, (GeneralPresenter::Range{1, 10}));
    EXPECT_EQ(GeneralPresenter::inBackground().range, (GeneralPresenter::Range{2, 30}));
    struct Case {
        double stored;
        int shown;
    };
    // The fraction is cut, not rounded: 2.9 shows 2. The result is then held within 1 to 10, so
    // 0.5 shows 1 and 600 shows 10. NaN and infinity have no whole number, and casting them to int
    // is undefined in C++; both show the low end, so infinity doesn't end up at 10 as 600 does.
    for (const auto& c : std::vector<Case>{{2.0, 2},
                                           {2.9, 2},
                                           {0.5, 1},
                                           {10, 10},
                                           {600, 10},
                                           {-3, 1},
                                           {std::nan(""), 1},
                                           {std::numeric_limits<double>::infinity(), 1}})
        EXPECT_EQ(range.wholeValue(c.stored), c.shown) << c.stored;
    EXPECT_EQ(GeneralPresenter::seconds(2), "2 s");
    EXPECT_EQ(DataPresenter::hours(24), "24 h");
    EXPECT_EQ(DataPresenter::days(30), "30 days");
}

// An empty message counts as no failure, so no blank footer appears. A full stop is added only
// where the message lacks one.
TEST(GeneralPresenter, LoginFooterIsTheFailureAsASentence) {
    EXPECT_EQ(GeneralPresenter::loginFooter(std::nullopt), std::nullopt);
    EXPECT_EQ(GeneralPresenter::loginFooter(std::string()), std::nullopt);
    EXPECT_EQ(GeneralPresenter::loginFooter("Couldn't create /home/a/.config/autostart"),
              "Couldn't create /home/a/.config/autostart.");
    EXPECT_EQ(GeneralPresenter::loginFooter("Permission denied."), "Permission denied.");
}

TEST(UpdatesPresenter, TitleTakesTheFirstRuleThatApplies) {
    using S = UpdatesPresenter::CheckState;
    struct Case {
        S state;
        std::optional<std::string> available;
        std::string title;
    };
    // The order of precedence is: a check under way, then a known version, then a failure, then
    // "up to date". Thus a failed check with 1.5 known still announces 1.5. The last case has
    // `failed` without `checkedOnce`: a failure counts only once a check has been made, so the
    // title stays neutral.
    for (const auto& c : std::vector<Case>{
             {{}, std::nullopt, "Updates"},
             {{}, "1.5", "Version 1.5 is available"}, // found by the launch check
             {{.checking = true, .checkedOnce = true}, "1.5", "Checking…"},
             {{.checking = true, .checkedOnce = true, .failed = true}, std::nullopt, "Checking…"},
             {{.checkedOnce = true, .failed = true}, std::nullopt, "Couldn't reach the update server"},
             {{.checkedOnce = true, .failed = true}, "1.5", "Version 1.5 is available"}, // a failure keeps a known version
             {{.checkedOnce = true}, std::nullopt, "Quillmere is up to date"},
             {{.failed = true}, std::nullopt, "Updates"},
         })
        EXPECT_EQ(UpdatesPresenter::updateTitle(c.state, c.available), c.title) << c.title;
    EXPECT_EQ(UpdatesPresenter::versionDetail("1.4.2"), "You are on version 1.4.2.");
    // An empty version reads as 0, which keeps the sentence whole.
    EXPECT_EQ(UpdatesPresenter::versionDetail(""), "You are on version 0.");
    EXPECT_EQ(UpdatesPresenter::footer("quillmere.app"),
              "Checking fetches one small public file from quillmere.app. Nothing about your computer is sent.");
}

TEST(DataPresenter, FooterWritesHomeAsTilde) {
    struct Case {
        std::string path;
        std::string home;
        std::string shown;
    };
    // Home must match whole folder names: "/home/anna" begins with "/home/ann" but isn't inside it
    // and stays as it is. A slash at the end of home makes no difference. A home of "/" or an
    // empty one shortens nothing, as otherwise every absolute path would gain a tilde.
    for (const auto& c : std::vector<Case>{{"/home/ann/.local/share/Quillmere", "/home/ann", "~/.local/share/Quillmere"},
                                           {"/home/ann/.local/share/Quillmere", "/home/ann/", "~/.local/share/Quillmere"},
                                           {"/home/ann", "/home/ann", "~"},
                                           {"/home/anna/data/Quillmere", "/home/ann", "/home/anna/data/Quillmere"},
                                           {"/srv/data/Quillmere", "/home/ann", "/srv/data/Quillmere"},
                                           {"/data/Quillmere", "/", "/data/Quillmere"},
                                           {"/data/Quillmere", "", "/data/Quillmere"}})
        EXPECT_EQ(DataPresenter::tildePath(c.path, c.home), c.shown) << c.path << " under " << c.home;
    EXPECT_EQ(DataPresenter::historyFooter("/home/ann/.local/share/Quillmere", "/home/ann"),
              "Stored in ~/.local/share/Quillmere. Minute averages roll up to 15-minute and hourly buckets as they age.");
    EXPECT_EQ(DataPresenter::databasePath("/home/ann/.local/share/Quillmere"),
              "/home/ann/.local/share/Quillmere/history.sqlite");
}

TEST(HistoryStatus, SaysSinceWhenAndWhy) {
    // The status prints local clock times, so the zone is pinned for the length of the test.
    ZoneGuard utc("UTC");
    const Date noon = 1'800'007'200; // 2027-01-15 10:00 UTC
    // An hour earlier on the same day, so the clock time is enough: 10:00 less 3,600 s is 09:00.
    EXPECT_EQ(historyStatus({.message = "/x/data is not a folder", .date = noon - 3'600}, noon),
              "History hasn't been saved since 09:00: /x/data is not a folder.");
    // Two days are 172,800 s, which leads back to Jan 13 at 10:00; on another day the date is
    // printed too. This message brings its own full stop and gets no second one.
    EXPECT_EQ(historyStatus({.message = "disk I/O error.", .date = noon - 86'400 * 2}, noon),
              "History hasn't been saved since Jan 13, 10:00: disk I/O error.");
}

TEST(PrivacyPresenter, ProcessMetricsAreGrantedUnlessProcHidesProcesses) {
    // A mount table in the kernel's mountinfo format with the root file system only, so by itself
    // it is the case without /proc.
    const std::string root = "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    // `options` are those of the mount and `super`, after the lone dash, those of the file system.
    // hidepid may stand in either place, so the cases try both.
    const auto proc = [&](const std::string& options, const std::string& super) {
        return root + "22 1 0:21 / /proc " + options + " shared:12 - proc proc " + super + "\n";
    };
    struct Case {
        const char* name;
        std::string mountinfo;
        bool visible;
    };
    // 0 and "off" are the values of hidepid that hide nothing. Where /proc is mounted twice, the
    // later mount lies on top and decides: mount 40 has no hidepid, so mount 22 below it no longer
    // matters. Without any entry for /proc the metrics count as granted.
    for (const auto& c : std::vector<Case>{
             {"no option", proc("rw,nosuid,nodev,noexec,relatime", "rw"), true},
             {"hidepid=2", proc("rw,nosuid,nodev,noexec,relatime", "rw,hidepid=2"), false},
             {"hidepid=invisible", proc("rw,relatime", "rw,gid=27,hidepid=invisible"), false},
             {"hidepid=ptraceable", proc("rw,relatime", "rw,hidepid=ptraceable"), false},
             {"hidepid=0", proc("rw,relatime", "rw,hidepid=0"), true},
             {"hidepid=off", proc("rw,relatime", "rw,hidepid=off"), true},
             {"in the mount's options", proc("rw,relatime,hidepid=1", "rw"), false},
             {"mounted again over it without", proc("rw", "rw,hidepid=2") + "40 22 0:30 / /proc rw - proc proc rw\n", true},
             {"no /proc at all", root, true},
             {"nothing readable", "", true},
         })
        EXPECT_EQ(PrivacyPresenter::processesVisible(MountInfo::parse(c.mountinfo)), c.visible) << c.name;
}

TEST(PrivacyPresenter, NotificationSettingsOnlyWhereTheDesktopHasAProgramForThem) {
    // Stands for the disk, so the result doesn't depend on the programs of the computer that runs
    // the test.
    const std::set<std::string> installed{"/usr/bin/gnome-control-center", "/opt/kde/bin/kcmshell5"};
    const auto isExecutable = [&](const std::string& path) { return installed.count(path) > 0; };
    const std::vector<std::string> path{"/usr/local/bin", "/usr/bin", "/opt/kde/bin"};
    using Command = std::optional<std::vector<std::string>>;
    struct Case {
        const char* desktop;
        Command command;
    };
    // The desktop is a list of names parted by colons, and a name must match as a whole:
    // "ubuntu:GNOME" contains GNOME, "GNOME-Classic" doesn't. The command starts with the full
    // path found in the folders given.
    for (const auto& c : std::vector<Case>{
             {"GNOME", std::vector<std::string>{"/usr/bin/gnome-control-center", "notifications"}},
             {"ubuntu:GNOME", std::vector<std::string>{"/usr/bin/gnome-control-center", "notifications"}},
             {"KDE", std::vector<std::string>{"/opt/kde/bin/kcmshell5", "kcm_notifications"}},
             {"XFCE", std::nullopt},
             {"GNOME-Classic", std::nullopt}, // a name of its own, not GNOME
             {"", std::nullopt},
         })
        EXPECT_EQ(PrivacyPresenter::notificationSettingsCommand(c.desktop, path, isExecutable), c.command) << c.desktop;
    // The desktop is known but its program lies in none of the folders searched, so there is no
    // command either.
    EXPECT_EQ(PrivacyPresenter::notificationSettingsCommand("GNOME", {"/usr/local/bin"}, isExecutable), std::nullopt);

    // The real check: a regular file with the execute bit, not a folder of that name.
    test::TempDir dir;
    const std::string program = dir.write("bin/gnome-control-center", "#!/bin/sh\n");
    // Searched before "bin" below. Folders normally carry execute bits too, so a look at the mode
    // alone would settle on this one.
    dir.mkdir("other/gnome-control-center");
    // Written without the execute bit, the file doesn't count yet; the next line adds it.
    EXPECT_FALSE(PrivacyPresenter::isExecutableFile(program));
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    EXPECT_EQ(PrivacyPresenter::notificationSettingsCommand("GNOME", {dir / "other", dir / "bin"},
                                                            PrivacyPresenter::isExecutableFile),
              (Command{{program, "notifications"}}));
}

TEST(PrivacyPresenter, PermissionRowsFollowWhatTheComputerAllows) {
    // The two flags are set against each other, here and again below the other way round, so a row
    // that followed the wrong flag would show.
    const auto rows = PrivacyPresenter::permissions({.processesVisible = false, .notificationSettingsFound = true});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].row.title, "Process metrics");
    EXPECT_FALSE(rows[0].granted);
    EXPECT_EQ(rows[1].action, "Open Settings");
    EXPECT_EQ(rows[2].row.detail, "Reads battery levels of paired devices.");
    // The rows without a flag never carry an action, whatever the computer allows.
    EXPECT_EQ(rows[2].action, std::nullopt);
    EXPECT_EQ(rows[3].row.title, "Audio capture");

    const auto plain = PrivacyPresenter::permissions({.processesVisible = true, .notificationSettingsFound = false});
    EXPECT_TRUE(plain[0].granted);
    // With no program to open, the notification row stays in the list and just loses its button.
    EXPECT_EQ(plain[1].action, std::nullopt);
}
