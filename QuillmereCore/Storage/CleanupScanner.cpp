#include "Storage/CleanupScanner.h"

#include <algorithm>
#include <unordered_set>

#include <sys/stat.h>

#include "Platform/Linux/DirList.h"
#include "Storage/FolderAccess.h"

namespace quillmere::CleanupScanner {

namespace {

bool largestFirst(const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; }

bool excluded(const CleanupCategory& category, const std::string& name) {
    return std::any_of(category.excludedPrefixes.begin(), category.excludedPrefixes.end(),
                       [&](const std::string& prefix) { return name.starts_with(prefix); });
}

// The items of a Trash that hold no space of their own, which a listing leaves out: an empty file,
// a link, a folder that stays for what is mounted inside it. Each is still in the Trash.
std::vector<FolderEntry> emptyItems(const std::string& trash, const std::vector<FolderEntry>& listed) {
    std::unordered_set<std::string> seen;
    for (const auto& row : listed) seen.insert(row.path);
    std::vector<FolderEntry> out;
    for (const auto& name : DirList::names(trash)) {
        const std::string path = StoragePath::join(trash, name);
        if (seen.contains(path)) continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        out.push_back(FolderEntry{.path = path,
                                  .name = name,
                                  .isDirectory = S_ISDIR(st.st_mode),
                                  .modified = static_cast<Date>(st.st_mtime),
                                  .identity = ItemIdentity::at(path)});
    }
    return out;
}

} // namespace

CleanupScan scan(const CleanupCategory& category, const StorageScanner::IsCancelled& isCancelled,
                 const std::string& home) {
    using StorageScanner::Access;
    CleanupScan result;
    for (const auto& source : category.sources) {
        if (isCancelled && isCancelled()) break;
        struct stat st {};
        if (::stat(source.path.c_str(), &st) != 0) continue;

        if (category.mode == CleanupCategory::Mode::whole) {
            // Seen before it is measured: what is removed later must be what was measured.
            auto seen = ItemIdentity::at(source.path);
            const auto totals = StorageScanner::measure(source.path, isCancelled, home);
            if (totals.bytes != 0)
                result.entries.push_back(FolderEntry{.path = source.path,
                                                     .name = source.label.value_or(StoragePath::lastComponent(source.path)),
                                                     .bytes = totals.bytes,
                                                     .fileCount = totals.files,
                                                     .isDirectory = true,
                                                     .kind = StorageKind::caches,
                                                     .identity = std::move(seen)});
            result.access = Access::ok;
            continue;
        }

        if (StorageScanner::access(source.path) == Access::denied) {
            if (result.access != Access::ok) result.access = Access::denied;
            continue;
        }
        // Not folded as the explorer's listing is: a row counts, sizes and selects every item the
        // category holds, and removes what it selects.
        auto rows = StorageScanner::listing(source.path, isCancelled, home, -1);
        if (category.isTrash) {
            auto empty = emptyItems(source.path, rows);
            rows.insert(rows.end(), std::make_move_iterator(empty.begin()), std::make_move_iterator(empty.end()));
        }
        for (auto& row : rows) {
            if (excluded(category, row.name)) continue;
            if (source.label) row.name = *source.label + " \u00B7 " + row.name;
            result.entries.push_back(std::move(row));
        }
        result.access = Access::ok;
    }
    std::stable_sort(result.entries.begin(), result.entries.end(), largestFirst);
    return result;
}

} // namespace quillmere::CleanupScanner
