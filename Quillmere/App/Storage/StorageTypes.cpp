/*
 * Maps storage tabs to labels and back; the lookup compares against toString itself, so the two
 * directions cannot disagree.
 */
#include "App/Storage/StorageTypes.h"

namespace quillmere {

std::string_view toString(StorageTab tab) {
    switch (tab) {
    case StorageTab::overview: return "Overview";
    case StorageTab::cleanup: return "Cleanup";
    case StorageTab::files: return "Large Files";
    case StorageTab::downloads: return "Downloads";
    case StorageTab::documents: return "Documents";
    case StorageTab::explorer: return "Explorer";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "Overview";
}

std::optional<StorageTab> storageTabFromString(std::string_view label) {
    for (StorageTab tab : allStorageTabs)
        if (toString(tab) == label) return tab;
    return std::nullopt;
}

} // namespace quillmere
