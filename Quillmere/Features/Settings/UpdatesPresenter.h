#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Features/Settings/SettingsPresenter.h"

// The Updates tab: the daily check's switch, the running version and a check on request.
namespace quillmere::UpdatesPresenter {

using SettingsPresenter::Row;

inline constexpr std::string_view kUpdates = "Updates";
inline constexpr std::string_view kCheckNow = "Check now";
inline constexpr std::string_view kDownload = "Download";

// A check the user started on the page, for as long as the page is shown.
struct CheckState {
    bool checking = false;
    bool checkedOnce = false;
    bool failed = false;

    bool operator==(const CheckState&) const = default;
};

Row automaticRow();
// The second row: its title is updateTitle(), its detail the running version.
Row updateRow(const CheckState& state, const std::optional<std::string>& availableVersion, std::string_view currentVersion);

// The first of: checking; a newer version known; not checked here yet; the check failed; up to date.
std::string updateTitle(const CheckState& state, const std::optional<std::string>& availableVersion);
// "You are on version 1.4."
std::string versionDetail(std::string_view currentVersion);
// Names the site's host, so the user sees where the one request goes.
std::string footer(std::string_view siteHost);

} // namespace quillmere::UpdatesPresenter
