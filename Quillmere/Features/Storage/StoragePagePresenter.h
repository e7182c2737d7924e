#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "Platform/Linux/Env.h"
#include "Storage/CleanupCatalog.h"

// What the storage page frame shows and hands its tabs, without widgets.
namespace quillmere::StoragePagePresenter {

inline constexpr uint64_t kBadgeThreshold = 100'000'000;

// The tab strip's badges: only cleanup, with the scanned size of the safe categories once it
// reaches kBadgeThreshold. Categories without a scan add nothing.
std::map<StorageTab, std::string> badges(const std::vector<CleanupCategory>& catalog,
                                         const std::map<std::string, CleanupScan>& cleanup);

// What the Downloads and Documents tabs are built with. The paths are the XDG user folders, the
// same keys the storage model's folder scans use.
struct FolderTabInputs {
    std::string title;
    std::string symbol;
    std::string path;
    std::string blurb;
    bool operator==(const FolderTabInputs&) const = default;
};

FolderTabInputs downloads(const UserDirs& dirs);
FolderTabInputs documents(const UserDirs& dirs);

} // namespace quillmere::StoragePagePresenter
