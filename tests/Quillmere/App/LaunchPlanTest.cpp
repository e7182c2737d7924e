/*
 * Checks how command-line arguments become a decision on what to show at start. The first test
 * parses words into a LaunchArguments value; the second feeds such values, with whether a tray
 * exists, to planLaunch and compares the whole plan. Both walk a table of cases, so a new rule
 * needs only a new row.
 */
#include <gtest/gtest.h>

#include "App/LaunchPlan.h"

using namespace quillmere;

TEST(LaunchPlan, ArgumentsFirstPageWinsAndUnknownKeysAreIgnored) {
    struct Case {
        std::vector<std::string> arguments;
        LaunchArguments expected;
    };
    // Designated initializers leave the unnamed fields at their defaults, so a row also checks
    // that nothing else was set.
    for (const auto& c : std::vector<Case>{
             {{}, {}},
             {{"--login"}, {.login = true}},
             {{"--background", "--page", "memory"}, {.background = true, .page = Page::memory}},
             {{"--page", "cpu", "--page", "memory"}, {.page = Page::cpu}},
             {{"--page", "Memory"}, {}},     // keys are case-sensitive
             {{"--page", "nothing", "--page", "cpu"}, {}}, // only the first counts, even when it names no page
             {{"--login", "--page"}, {.login = true}},      // no key after it
             {{"--page", "audio"}, {.page = Page::audio}},
         }) {
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        EXPECT_EQ(LaunchArguments::parse(c.arguments), c.expected) << shown;
    }
}

// A window opens when a page is named, when there is no tray, or when neither login nor background
// is set; welcome is false exactly when login is set. Login with the memory page and a tray thus
// gives an open window without a welcome.
TEST(LaunchPlan, WindowPageAndWelcomeByMode) {
    struct Case {
        LaunchArguments arguments;
        bool tray;
        LaunchPlan expected;
    };
    const auto memory = Page::memory;
    for (const auto& c : std::vector<Case>{
             {{}, true, {.openWindow = true, .welcome = true}},
             {{.login = true}, true, {.openWindow = false, .welcome = false}},
             {{.background = true}, true, {.openWindow = false, .welcome = true}},
             {{.login = true, .page = memory}, true, {.openWindow = true, .page = memory, .welcome = false}},
             {{.background = true, .page = memory}, true, {.openWindow = true, .page = memory, .welcome = true}},
             {{.login = true, .background = true}, true, {.openWindow = false, .welcome = false}},
             // No tray to live in: the window opens whatever the mode, or the program is unreachable.
             {{.login = true}, false, {.openWindow = true, .welcome = false}},
             {{.background = true}, false, {.openWindow = true, .welcome = true}},
         }) {
        const LaunchPlan plan = planLaunch(c.arguments, c.tray);
        EXPECT_EQ(plan, c.expected) << "login " << c.arguments.login << " background " << c.arguments.background
                                    << " page " << c.arguments.page.has_value() << " tray " << c.tray;
    }
}
