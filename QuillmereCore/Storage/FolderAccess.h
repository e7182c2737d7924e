#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Storage/StorageModels.h"
#include "Storage/StorageWalk.h"

// One path at a time: whether it may be listed, its size, one folder's rows.
namespace quillmere::StorageScanner {

// Whether a location exists and may be listed.
enum class Access {
    ok,      // it exists, and it could be listed or the failure was not a refusal
    missing, // nothing is there (or a link whose target is missing)
    denied   // it exists but listing it was refused
};
std::string_view toString(Access access);

// The size on disk and file count of one path: a folder with everything below it (links, skipped
// folders and what is mounted inside excluded), a file or a link as itself with a count of 1 (a
// link's own size, never its target's), nothing as (0, 0). `home` empty means this user's home.
WalkTotals measure(const std::string& path, const IsCancelled& isCancelled = {}, const std::string& home = {});

// Rows a folder's listing shows before the rest is folded into one.
inline constexpr int64_t kListedRows = 400;

// The rows of one folder, each child sized with everything below it, largest first, folded
// after `maxRows` rows (negative: never). Empty when the folder cannot be read or is not written
// in its standard form (a trailing slash, "//", "." or ".." components).
std::vector<FolderEntry> listing(const std::string& folder, const IsCancelled& isCancelled = {},
                                 const std::string& home = {}, int64_t maxRows = kListedRows);

Access access(const std::string& path);

} // namespace quillmere::StorageScanner
