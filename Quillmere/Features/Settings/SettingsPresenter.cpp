/*
 * Answers the tab lookups from one constant table and builds the question put before the history
 * is deleted. Names, titles and symbols are read at the tab's position in the table; only
 * tabFromString() searches, by raw name.
 */
#include "Features/Settings/SettingsPresenter.h"

namespace quillmere::SettingsPresenter {

namespace {

struct TabText {
    SettingsTab tab;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

constexpr std::array<TabText, 5> kTabs{{
    {SettingsTab::general, "general", "General", "gearshape.fill"},
    {SettingsTab::menuBar, "menuBar", "Menu Bar", "menubar.rectangle"},
    {SettingsTab::data, "data", "Data", "externaldrive.fill"},
    {SettingsTab::privacy, "privacy", "Privacy", "hand.raised.fill"},
    {SettingsTab::updates, "updates", "Updates", "arrow.down.circle"},
}};

// The enum's value is the index, so kTabs must keep the enum's order: menuBar is 1 and reads the
// second entry.
const TabText& text(SettingsTab tab) { return kTabs[static_cast<size_t>(tab)]; }

} // namespace

std::string_view toString(SettingsTab tab) { return text(tab).raw; }

std::optional<SettingsTab> tabFromString(std::string_view value) {
    // The match is exact, case included: "menubar" finds nothing and gives nullopt.
    for (const auto& t : kTabs)
        if (t.raw == value) return t.tab;
    return std::nullopt;
}

std::string_view title(SettingsTab tab) { return text(tab).title; }
std::string_view symbol(SettingsTab tab) { return text(tab).symbol; }

ConfirmRequest deleteHistoryRequest() {
    // The order of the buttons counts: the delete button comes first, which makes it answer 0.
    return {.style = ConfirmStyle::warning,
            .message = "Delete all stored history?",
            .informative = "This removes the local metric history, alerts and sessions. It can't be undone.",
            .buttons = {{.title = "Delete history", .destructive = true}, {.title = "Cancel", .cancel = true}}};
}

} // namespace quillmere::SettingsPresenter
