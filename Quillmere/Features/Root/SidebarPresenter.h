#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Alerts/Alert.h"
#include "App/Page.h"

// What the sidebar lists and counts, without widgets.
namespace quillmere::SidebarPresenter {

// Alerts younger than this count on the alerts row.
inline constexpr double kRecentWindow = 86'400;
// Badges show at most this; the accessible value keeps the whole count.
inline constexpr int64_t kBadgeCap = 99;

struct Group {
    std::optional<std::string> title; // none for the first group
    std::vector<Page> pages;
    bool operator==(const Group&) const = default;
};

// The page sections with settings closing the last one; with a query, only the pages whose title
// contains it (case-insensitive, untrimmed), and only the groups left with pages.
std::vector<Group> groups(std::string_view query);
// The page Return opens for a query: of the pages shown for it, the first whose title begins with
// it, else the first shown ("stor" opens Storage, though History comes first); none when none is.
std::optional<Page> firstMatch(std::string_view query);

// Alerts dated strictly later than `now` − 86,400 s.
int64_t recentAlerts(const std::vector<Alert>& alerts, Date now);
// When the count next falls as time passes: the oldest counted alert leaving the window.
std::optional<Date> nextExpiry(const std::vector<Alert>& alerts, Date now);

// "" below 1, else the count capped at 99.
std::string badgeText(int64_t badge);
// "150 new"; "" below 1.
std::string badgeAccessibleValue(int64_t badge);

} // namespace quillmere::SidebarPresenter
