#include "Storage/CleanupScanner.h"

#include <algorithm>

#include <sys/stat.h>

#include "Storage/FolderAccess.h"

namespace quillmere::CleanupScanner {

namespace {
bool largestFirst(const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; }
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
        for (auto& row : StorageScanner::listing(source.path, isCancelled, home, -1)) {
            if (std::any_of(category.excludedPrefixes.begin(), category.excludedPrefixes.end(),
                            [&](const std::string& prefix) { return row.name.starts_with(prefix); }))
                continue;
            if (source.label) row.name = *source.label + " \u00B7 " + row.name;
            result.entries.push_back(std::move(row));
        }
        result.access = Access::ok;
    }
    std::stable_sort(result.entries.begin(), result.entries.end(), largestFirst);
    return result;
}

} // namespace quillmere::CleanupScanner
