#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Linux/MountInfo.h"
#include "Storage/CleanupCatalog.h"
#include "Storage/StorageModels.h"
#include "Storage/StorageWalk.h"

namespace quillmere::WorkApart {
class Child;
}

// The explorer's listings, the folder tabs' scans and the cleanup categories, where what they walk
// lies on a volume that may not answer (a share whose server went away, a FUSE volume whose driver
// stopped): walked by a helper of that volume's (WorkApart), so that nothing of the program waits
// on it, and named as unreached once it goes Trash::kPatience seconds without answering, or rests.
// Anywhere else walked here, as StorageScanner and CleanupScanner walk. Whether a path lies on such
// a volume is told by the mount table and the mounts of the folders above it, never by asking it.
namespace quillmere::DistantScans {

// The volume that may not answer the path lies on, or is mounted at; absent for any other.
std::optional<MountEntry> volumeOf(const std::string& path);

struct Listing {
    std::vector<FolderEntry> rows;
    std::optional<UnreachedVolume> unreached; // the folder's volume didn't answer: no rows

    bool operator==(const Listing&) const = default;
};
// StorageScanner::listing of one folder.
Listing listing(const std::string& folder, const StorageScanner::IsCancelled& isCancelled = {},
                const std::string& home = {});
// StorageScanner::scan of one folder, with no progress; a volume that didn't answer is its
// `unreached`.
ScanResult scan(const std::string& root, const StorageScanner::Options& options,
                const StorageScanner::IsCancelled& isCancelled = {});
// CleanupScanner::scan of a category: its sources on each such volume scanned by that volume's
// helper, the rest here; a volume that didn't answer is among its `unreached`.
CleanupScan scanCategory(const CleanupCategory& category, const StorageScanner::IsCancelled& isCancelled = {},
                         const std::string& home = {});

// The helper's work of each (WorkApart).
inline constexpr const char* kListing = "listing";
std::string listingApart(const nlohmann::json& input, const WorkApart::Child& child);
inline constexpr const char* kScan = "folder-scan";
std::string scanApart(const nlohmann::json& input, const WorkApart::Child& child);
inline constexpr const char* kCategory = "cleanup-scan";
std::string categoryApart(const nlohmann::json& input, const WorkApart::Child& child);

} // namespace quillmere::DistantScans
