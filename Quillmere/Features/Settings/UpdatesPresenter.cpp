/*
 * Builds the texts of the Updates tab from the values passed in and keeps no state, so equal input
 * gives equal rows. updateRow() joins the title and the version line, and UpdatesTab asks for a
 * new row whenever one of those values changes.
 */
#include "Features/Settings/UpdatesPresenter.h"

namespace quillmere::UpdatesPresenter {

Row automaticRow() {
    return {.symbol = "arrow.triangle.2.circlepath",
            .hue = Hue::blue,
            .title = "Check for updates automatically",
            .detail = std::nullopt};
}

Row updateRow(const CheckState& state, const std::optional<std::string>& availableVersion, std::string_view currentVersion) {
    return {.symbol = "arrow.down.circle",
            .hue = Hue::blue,
            .title = updateTitle(state, availableVersion),
            .detail = versionDetail(currentVersion)};
}

std::string updateTitle(const CheckState& state, const std::optional<std::string>& availableVersion) {
    if (state.checking) return "Checking…";
    // Tested before the failure, so a version already found stays in the title when a later check
    // fails.
    if (availableVersion) return "Version " + *availableVersion + " is available";
    if (!state.checkedOnce) return "Updates";
    if (state.failed) return "Couldn't reach the update server";
    return "Quillmere is up to date";
}

std::string versionDetail(std::string_view currentVersion) {
    // An empty version reads "You are on version 0."
    return "You are on version " + std::string(currentVersion.empty() ? "0" : currentVersion) + ".";
}

std::string footer(std::string_view siteHost) {
    return "Checking fetches one small public file from " + std::string(siteHost) + ". Nothing about your computer is sent.";
}

} // namespace quillmere::UpdatesPresenter
