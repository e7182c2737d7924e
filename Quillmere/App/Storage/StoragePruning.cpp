/*
 * Takes paths that are gone out of scan results held in memory. Flat lists are filtered through
 * dropCovered, which asks Removed::covers about each entry, while walkUp edits the folder listings
 * by climbing from a path through its parents. Results are combined as `prune(...) || changed`,
 * with the pruning on the left: the other way round, `||` would skip the remaining prunes after
 * the first change.
 */
#include "App/Storage/StoragePruning.h"

#include <algorithm>

namespace quillmere::StoragePruning {

namespace {

template <typename T>
bool dropCovered(std::vector<T>& list, const Removed& removed) {
    const auto gone = std::remove_if(list.begin(), list.end(), [&](const T& e) { return removed.covers(e.path); });
    const bool changed = gone != list.end();
    list.erase(gone, list.end());
    return changed;
}

} // namespace

bool Removed::covers(const std::string& path) const {
    // With "/a/b" removed, "/a/b/c" is covered because the character after the prefix is '/',
    // while "/a/bc" is not. A removed path must come without a trailing slash for what lies below
    // it to match.
    for (const auto& p : paths_)
        if (path == p || (path.size() > p.size() && path.starts_with(p) && path[p.size()] == '/')) return true;
    return false;
}

bool entries(std::vector<FileEntry>& list, const Removed& removed) { return dropCovered(list, removed); }

bool rows(std::vector<FolderEntry>& list, const Removed& removed) { return dropCovered(list, removed); }

bool cleanup(std::map<std::string, CleanupScan>& scans, const Removed& removed) {
    bool changed = false;
    for (auto& [id, scan] : scans) changed = rows(scan.entries, removed) || changed;
    return changed;
}

bool selection(std::set<std::string>& selected, const Removed& removed) {
    bool changed = false;
    for (const auto& p : removed.paths()) changed = selected.erase(p) > 0 || changed;
    return changed;
}

bool analysis(ScanResult& scan, const Removed& removed) {
    bool changed = entries(scan.largest, removed);
    changed = entries(scan.stale, removed) || changed;
    changed = entries(scan.artifacts, removed) || changed;
    for (auto& group : scan.duplicates) changed = entries(group.files, removed) || changed;
    // Runs after the files are pruned: a group of three that lost two has one left, which
    // duplicates nothing.
    std::erase_if(scan.duplicates, [](const DuplicateGroup& g) { return g.files.size() < 2; });
    return changed;
}

bool folderScan(const std::string& folder, ScanResult& scan, const Removed& removed) {
    bool changed = entries(scan.largest, removed);
    changed = entries(scan.stale, removed) || changed;
    if (auto own = scan.listings.find(folder); own != scan.listings.end()) changed = rows(own->second, removed) || changed;
    return changed;
}

namespace {

// Walks up from `path`: its own row goes, or with `keepOwn` loses `size` like the rows of the
// folders above it; the listing of "/" stays as it is.
bool walkUp(Listings& listings, const std::string& path, uint64_t size, bool keepOwn) {
    bool changed = false;
    std::string child = path;
    std::string folder = StoragePath::parent(path);
    // For "/a/b/c" with 30 bytes, the listing of "/a/b" loses that row, then the row "/a/b" in the
    // listing of "/a" shrinks by 30, and the walk ends at "/". A folder without a listing or a
    // matching row is passed over, and the climb goes on.
    while (folder.size() >= 2) {
        if (auto listing = listings.find(folder); listing != listings.end()) {
            auto& list = listing->second;
            auto row = std::find_if(list.begin(), list.end(), [&](const FolderEntry& e) { return e.path == child; });
            if (row != list.end()) {
                if (child == path && !keepOwn) list.erase(row);
                else row->bytes = row->bytes > size ? row->bytes - size : 0;
                changed = true;
            }
        }
        child = folder;
        folder = StoragePath::parent(folder);
    }
    return changed;
}

} // namespace

bool explorerRows(Listings& listings, const std::vector<std::string>& removed,
                  const std::unordered_map<std::string, uint64_t>& bytes) {
    bool changed = false;
    for (const auto& path : removed) {
        // A path of unknown size still loses its row, but takes 0 off the rows above.
        const auto known = bytes.find(path);
        changed = walkUp(listings, path, known == bytes.end() ? 0 : known->second, false) || changed;
    }
    return changed;
}

bool partlyRemoved(Listings& listings, const std::string& path, uint64_t freed) {
    // Nothing freed means no walk, as walkUp answers true for any row it finds, even one that
    // shrinks by 0.
    const bool shrunk = freed > 0 && walkUp(listings, path, freed, true);
    // Which of its rows went is known only by listing it again.
    return removedListings(listings, Removed({path})) || shrunk;
}

bool removedListings(Listings& listings, const Removed& removed) {
    return std::erase_if(listings, [&](const auto& item) { return removed.covers(item.first); }) > 0;
}

bool keepUnreached(CleanupScan& scan, const CleanupScan& before, const std::vector<std::string>& unreached) {
    const Removed on(unreached);
    bool changed = false;
    for (const auto& entry : before.entries)
        if (on.covers(entry.path)) {
            scan.entries.push_back(entry);
            changed = true;
        }
    // Stable, so among equal sizes the entries already in `scan` stay ahead of the ones carried
    // over.
    if (changed)
        std::stable_sort(scan.entries.begin(), scan.entries.end(),
                         [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; });
    return changed;
}

} // namespace quillmere::StoragePruning
