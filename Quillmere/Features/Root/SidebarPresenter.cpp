/*
 * Filters the page sections by a query and works out the alert count, its next change and its
 * badge texts, without keeping state. firstMatch walks the result of groups, so it cannot open a
 * page the list leaves out. recentAlerts and nextExpiry share one strict cutoff, so the expiry
 * belongs to a counted alert.
 */
#include "Features/Root/SidebarPresenter.h"

#include <algorithm>

#include <fmt/format.h>

#include "Intelligence/Wording.h"

namespace quillmere::SidebarPresenter {

std::vector<Group> groups(std::string_view query) {
    std::vector<Group> out;
    for (const PageSection& section : pageSections()) {
        Group group{.title = section.title ? std::optional<std::string>(*section.title) : std::nullopt};
        // A copy, so that adding settings leaves the section as it was.
        std::vector<Page> pages = section.pages;
        if (section.id == "system") pages.push_back(Page::settings);
        for (Page page : pages)
            if (query.empty() || Wording::containsIgnoringCase(title(page), query)) group.pages.push_back(page);
        if (!group.pages.empty()) out.push_back(std::move(group));
    }
    return out;
}

std::optional<Page> firstMatch(std::string_view query) {
    std::optional<Page> first;
    for (const Group& group : groups(query))
        for (Page page : group.pages) {
            // A title that begins with the query wins at once, even from a later group.
            if (Wording::beginsIgnoringCase(title(page), query)) return page;
            if (!first) first = page;
        }
    return first;
}

int64_t recentAlerts(const std::vector<Alert>& alerts, Date now) {
    return std::count_if(alerts.begin(), alerts.end(), [&](const Alert& a) { return a.date > now - kRecentWindow; });
}

std::optional<Date> nextExpiry(const std::vector<Alert>& alerts, Date now) {
    std::optional<Date> oldest;
    for (const Alert& a : alerts)
        if (a.date > now - kRecentWindow && (!oldest || a.date < *oldest)) oldest = a.date;
    if (!oldest) return std::nullopt;
    // At this moment the strict comparison drops the alert: one dated 1,000 counts until 87,400.
    return *oldest + kRecentWindow;
}

std::string badgeText(int64_t badge) { return badge < 1 ? std::string() : fmt::format("{}", std::min(badge, kBadgeCap)); }

std::string badgeAccessibleValue(int64_t badge) { return badge < 1 ? std::string() : fmt::format("{} new", badge); }

} // namespace quillmere::SidebarPresenter
