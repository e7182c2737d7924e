#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/Confirmer.h"
#include "DesignSystem/Tone.h"

// What the settings page's frame shows, without widgets: its tabs, its subtitle, the rows every tab
// is made of, and the question asked before the history is deleted.
namespace quillmere::SettingsPresenter {

// The page's tabs, in the order of its strip. Not stored: the page opens on General unless a link
// into the settings asks for another.
enum class SettingsTab { general, menuBar, data, privacy, updates };
inline constexpr std::array<SettingsTab, 5> allTabs{SettingsTab::general, SettingsTab::menuBar, SettingsTab::data,
                                                    SettingsTab::privacy, SettingsTab::updates};

// The raw value: the case name ("menuBar").
std::string_view toString(SettingsTab tab);
std::optional<SettingsTab> tabFromString(std::string_view text);
std::string_view title(SettingsTab tab);
std::string_view symbol(SettingsTab tab);

inline constexpr std::string_view kSubtitle = "Everything stays on this computer. No account, no telemetry.";
// Groups stand two side by side only where two columns this wide fit.
inline constexpr double kGridMinimum = 520;

// One row of a group: its icon tile, title and optional detail; the control is the tab's.
struct Row {
    std::string symbol;
    Hue hue = Hue::gray;
    std::string title;
    std::optional<std::string> detail;

    bool operator==(const Row&) const = default;
};

// Asked before every row of the history is deleted; only "Delete history" (answer 0) deletes.
ConfirmRequest deleteHistoryRequest();

} // namespace quillmere::SettingsPresenter
