#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Features/Root/RootLayout.h"
#include "Features/Root/SidebarPresenter.h"
#include "Utilities/UUID.h"

using namespace quillmere;

namespace {

// Each group as its title (or "-") followed by its pages' titles.
std::vector<std::vector<std::string>> shown(std::string_view query) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : SidebarPresenter::groups(query)) {
        std::vector<std::string> line{g.title.value_or("-")};
        for (Page p : g.pages) line.emplace_back(title(p));
        out.push_back(std::move(line));
    }
    return out;
}

Alert alertAt(Date date) { return Alert{.id = UUID::random(), .date = date, .title = "Alert"}; }

} // namespace

TEST(SidebarPresenter, Filters) {
    using Groups = std::vector<std::vector<std::string>>;
    struct Case {
        std::string query;
        Groups expected;
    };
    const std::vector<Case> cases{
        {"",
         {{"-", "Overview", "Computer Health"},
          {"Monitoring", "CPU", "Memory", "GPU", "Disk", "Network", "Battery", "Thermal"},
          {"Activity", "Applications", "Processes"},
          {"Developer", "Projects", "Ports", "Local AI"},
          {"Insights", "History", "Alerts", "Sessions"},
          {"System", "Storage", "Organizer", "Sound", "Devices", "Settings"}}},
        {"cpu", {{"Monitoring", "CPU"}}},
        {"cPU", {{"Monitoring", "CPU"}}},
        // Either case, across groups, each under its header.
        {"a",
         {{"-", "Computer Health"},
          {"Monitoring", "Battery", "Thermal"},
          {"Activity", "Applications"},
          {"Developer", "Local AI"},
          {"Insights", "Alerts"},
          {"System", "Storage", "Organizer"}}},
        // Headers and keys are not searched.
        {"monitoring", {}},
        {"audio", {}},
        // Not trimmed: a space matches the titles that have one.
        {" ", {{"-", "Computer Health"}, {"Developer", "Local AI"}}},
        {"zzz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.query), c.expected) << '"' << c.query << '"';
}

// What Return opens: of the pages shown, a title that begins with the query before one that only
// holds it, else the first shown; the filter itself stays as it is.
TEST(SidebarPresenter, FirstMatchPrefersATitleThatBeginsWithTheQuery) {
    struct Case {
        std::string query;
        std::optional<Page> expected;
    };
    for (const auto& c : std::vector<Case>{{"stor", Page::storage},   // History shows first
                                           {"STOR", Page::storage},
                                           {"s", Page::sessions},     // before Storage, Sound, Settings
                                           {"t", Page::thermal},      // the first shown that begins with it
                                           {"or", Page::organizer},   // after Memory, which holds it
                                           {"ory", Page::memory},     // none begins with it: the first shown
                                           {" ", Page::health},
                                           {"zzz", std::nullopt}})
        EXPECT_EQ(SidebarPresenter::firstMatch(c.query), c.expected) << '"' << c.query << '"';
    EXPECT_EQ(shown("stor"), (std::vector<std::vector<std::string>>{{"Insights", "History"}, {"System", "Storage"}}));
}

TEST(SidebarPresenter, RecentAlertsCountTheLastDayOnly) {
    const Date now = 1'800'000'000;
    const std::vector<Alert> alerts{alertAt(now - 10), alertAt(now - 3600), alertAt(now - 86'399.5),
                                    alertAt(now - 86'400), alertAt(now - 90'000)};
    // Exactly 86,400 s old is out: the date must be strictly later than a day ago.
    EXPECT_EQ(SidebarPresenter::recentAlerts(alerts, now), 3);
    // The count next falls when the oldest counted alert leaves the day.
    EXPECT_EQ(SidebarPresenter::nextExpiry(alerts, now), now - 86'399.5 + 86'400);
    EXPECT_EQ(SidebarPresenter::recentAlerts({}, now), 0);
    EXPECT_EQ(SidebarPresenter::nextExpiry({alertAt(now - 86'400)}, now), std::nullopt);
}

TEST(SidebarPresenter, BadgeCapsWhatItShowsNotWhatItSays) {
    struct Case {
        int64_t badge;
        std::string text, accessible;
    };
    for (const auto& c : std::vector<Case>{{0, "", ""}, {1, "1", "1 new"}, {99, "99", "99 new"}, {150, "99", "150 new"}}) {
        EXPECT_EQ(SidebarPresenter::badgeText(c.badge), c.text) << c.badge;
        EXPECT_EQ(SidebarPresenter::badgeAccessibleValue(c.badge), c.accessible) << c.badge;
    }
}

TEST(RootLayout, SidebarWidthClampsTheContentWidthToTheWindow) {
    struct Case {
        double window, content, expected;
    };
    const std::vector<Case> cases{
        {900, 184, 174.8},   // 0.22 × 900 = 198 caps nothing; 184 stands
        {1240, 184, 188.48}, // raised to 16 %: 198.4
        {1240, 230, 218.5},
        {2000, 184, 304},    // 16 % of a wide window
        {900, 250, 188.1},   // cut to 22 % before the 0.95
        {960, 120, 145.92},  // raised to 16 %
    };
    for (const auto& c : cases) EXPECT_NEAR(RootLayout::sidebarWidth(c.window, c.content), c.expected, 1e-9) << c.window;
}

TEST(RootLayout, ContentWidthFromTheWidestTitle) {
    EXPECT_EQ(RootLayout::contentWidth(std::vector<double>{40, 79.5}), 184); // under 80 counts as 80
    EXPECT_EQ(RootLayout::contentWidth(std::vector<double>{}), 184);
    EXPECT_EQ(RootLayout::contentWidth(std::vector<double>{62, 120.2, 95}), 225); // rounded up
}
