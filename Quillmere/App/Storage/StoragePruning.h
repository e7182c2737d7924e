#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Storage/CleanupCatalog.h"
#include "Storage/StorageModels.h"

// Drops removed paths from results the storage model already holds, so the screens update
// without a new scan. Each function changes its argument in place, keeps the order of what stays
// and answers whether anything changed.
namespace quillmere::StoragePruning {

using Listings = std::unordered_map<std::string, std::vector<FolderEntry>>;

// The removed paths; a path is covered when it is one of them or lies below one of them.
class Removed {
public:
    explicit Removed(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    bool covers(const std::string& path) const;
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
};

bool entries(std::vector<FileEntry>& list, const Removed& removed);
bool rows(std::vector<FolderEntry>& list, const Removed& removed);
bool cleanup(std::map<std::string, CleanupScan>& scans, const Removed& removed);
// Only the exact removed paths leave the selection.
bool selection(std::set<std::string>& selected, const Removed& removed);
// Largest, stale and build folders; a duplicate group lives on while two of its files remain.
bool analysis(ScanResult& scan, const Removed& removed);
// Largest, stale and the scan's listing of its own folder.
bool folderScan(const std::string& folder, ScanResult& scan, const Removed& removed);
// Deletes each removed path's row from its folder's listing and takes its size (from `bytes`)
// off the rows of the folders above it, never below 0; the listing of "/" stays as it is.
bool explorerRows(Listings& listings, const std::vector<std::string>& removed,
                  const std::unordered_map<std::string, uint64_t>& bytes);
// A folder deleted part-way: what it freed comes off its own row and the rows above it, and its
// listings and those below it are dropped, to be read again.
bool partlyRemoved(Listings& listings, const std::string& path, uint64_t freed);
// Drops the listings of removed folders and of everything below them.
bool removedListings(Listings& listings, const Removed& removed);
// A volume that didn't answer still holds what its Trash held when it last did: the entries of
// `before` that lie on one of the volumes `unreached` (mount points) join `scan`, largest first.
bool keepUnreached(CleanupScan& scan, const CleanupScan& before, const std::vector<std::string>& unreached);

} // namespace quillmere::StoragePruning
