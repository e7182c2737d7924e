/*
 * Turns the cleanup catalog, its scans and the user's folders into the strip's badge text and the
 * two folder tabs' inputs, reading only its arguments.
 */
#include "Features/Storage/StoragePagePresenter.h"

#include "Utilities/Formatters.h"

namespace quillmere::StoragePagePresenter {

std::map<StorageTab, std::string> badges(const std::vector<CleanupCategory>& catalog,
                                         const std::map<std::string, CleanupScan>& cleanup) {
    uint64_t sum = 0;
    for (const auto& category : catalog) {
        if (category.safety != Safety::safe) continue;
        // A category without a scan is skipped by the lookup, so badges can be asked for while
        // scans are still arriving.
        if (auto it = cleanup.find(category.id); it != cleanup.end()) sum += it->second.bytes();
    }
    // The limit itself counts: safe scans of 60,000,000 and 39,999,999 bytes give an empty map,
    // one byte more gives a badge.
    if (sum < kBadgeThreshold) return {};
    return {{StorageTab::cleanup, Formatters::storage(sum)}};
}

FolderTabInputs downloads(const UserDirs& dirs) {
    return {.title = "Downloads",
            .symbol = "arrow.down.circle",
            .path = dirs.download,
            .blurb = "Everything you've downloaded. Installers and archives are usually safe to clear once installed or "
                     "unpacked."};
}

FolderTabInputs documents(const UserDirs& dirs) {
    return {.title = "Documents",
            .symbol = "doc.text",
            .path = dirs.documents,
            .blurb = "Your documents folder. Quillmere only lists and sizes files; nothing is opened or uploaded."};
}

} // namespace quillmere::StoragePagePresenter
