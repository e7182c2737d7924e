/*
 * Checks the two text helpers for paths and ages. Both are tested as plain functions of their
 * arguments: the home folder and the current time are passed in, so the results do not depend on
 * the machine or the clock. The tables lean on the edges where the wording changes.
 */
#include <gtest/gtest.h>

#include "Features/Storage/Components/StorageFormat.h"

using namespace quillmere;

// Home is replaced only where it ends at a whole path component, so a folder whose name merely
// begins like home keeps its full path. A slash at the end of home makes no difference, while one
// at the end of the path is kept. With "/" as home, only "/" itself is shortened; otherwise every
// absolute path would start with a tilde.
TEST(StorageFormat, AbbreviatedShowsHomeAsTilde) {
    struct Case { std::string path, home, expected; };
    for (const auto& c : std::vector<Case>{{"/home/robin", "/home/robin", "~"},
                                           {"/home/robin/", "/home/robin", "~/"},
                                           {"/home/robin/Downloads/a.iso", "/home/robin", "~/Downloads/a.iso"},
                                           {"/home/robinX/a", "/home/robin", "/home/robinX/a"},   // a sibling
                                           {"/home/robin2", "/home/robin", "/home/robin2"},
                                           {"Downloads/a.iso", "/home/robin", "Downloads/a.iso"}, // relative
                                           {"/opt/tool", "/home/robin", "/opt/tool"},
                                           {"/home/robin/x", "/home/robin/", "~/x"},               // home with a slash
                                           {"/etc/passwd", "/", "/etc/passwd"},                    // a root home
                                           {"/", "/", "~"}})
        EXPECT_EQ(StorageFormat::abbreviated(c.path, c.home), c.expected) << c.path << " in " << c.home;
}

// An age is rounded down to whole units, so 15 days are 2 weeks and 100 days are 3 months. One
// day, week, month or year has a wording of its own, but one minute or hour is counted. An absent
// date gives a dash.
TEST(StorageFormat, AgoInWholeUnitNames) {
    const Date now = 1'750'000'000;
    // Units in seconds, the measure in which dates are subtracted here.
    constexpr double minute = 60, hour = 3600, day = 86400;
    struct Case { std::optional<Date> date; std::string expected; };
    // The pairs on either side of a limit matter most: 59 and 60 seconds, 29 and 30 days, 364 and
    // 365 days. At 364 days a plain division by 30 would give 12, yet the text must stay at 11
    // months until the year is full.
    for (const auto& c : std::vector<Case>{{std::nullopt, "\u2014"},
                                           {now, "Just now"},
                                           {now - 59, "Just now"},
                                           {now + 30, "Just now"},
                                           {now + 3 * day, "Just now"}, // a clock set back: never "in 3 days"
                                           {now - 60, "1 minute ago"},
                                           {now - 59 * minute, "59 minutes ago"},
                                           {now - hour, "1 hour ago"},
                                           {now - 23 * hour, "23 hours ago"},
                                           {now - day, "yesterday"},
                                           {now - 2 * day, "2 days ago"},
                                           {now - 6 * day, "6 days ago"},
                                           {now - 7 * day, "last week"},
                                           {now - 15 * day, "2 weeks ago"},
                                           {now - 29 * day, "4 weeks ago"},
                                           {now - 30 * day, "last month"},
                                           {now - 100 * day, "3 months ago"},
                                           {now - 364 * day, "11 months ago"},
                                           {now - 365 * day, "last year"},
                                           {now - 3 * 365 * day, "3 years ago"}})
        EXPECT_EQ(StorageFormat::ago(c.date, now), c.expected) << (c.date ? now - *c.date : -1);
}
