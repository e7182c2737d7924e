/*
 * Describes the strip's buttons as plain values, one for each entry of allStorageTabs, so the
 * caller can match them to tabs by position.
 */
#include "Features/Storage/Components/StorageTabStripPresenter.h"

namespace quillmere::StorageTabStripPresenter {

std::string_view symbol(StorageTab tab) {
    switch (tab) {
    case StorageTab::overview: return "chart.pie";
    case StorageTab::cleanup: return "sparkles";
    case StorageTab::files: return "doc.badge.ellipsis";
    case StorageTab::downloads: return "arrow.down.circle";
    case StorageTab::documents: return "doc.text";
    case StorageTab::explorer: return "square.grid.3x3.square";
    }
    // Reached only by a value outside the cases above, since each of them returns.
    return "chart.pie";
}

std::vector<Tab> present(StorageTab selected, const std::map<StorageTab, std::string>& badges) {
    std::vector<Tab> tabs;
    for (StorageTab tab : allStorageTabs) {
        // Only a missing key means no badge; an empty string in the map still yields a badge
        // value.
        const auto badge = badges.find(tab);
        tabs.push_back({.tab = tab, .title = std::string(toString(tab)), .symbol = std::string(symbol(tab)),
                        .badge = badge == badges.end() ? std::nullopt : std::optional(badge->second),
                        .selected = tab == selected});
    }
    return tabs;
}

} // namespace quillmere::StorageTabStripPresenter
