#pragma once

#include <string>

#include "Storage/CleanupCatalog.h"
#include "Storage/StorageScanner.h"

namespace quillmere::CleanupScanner {

// Measures one category: a row per child of each readable source (`children`), however many, or
// per non-empty source (`whole`), largest first. The verdict is `ok` once any existing source was
// read, `denied` when the only existing sources refused listing, `missing` when none exists.
// `home` (empty: this user's) decides folder kinds and skipped folders. Blocks.
CleanupScan scan(const CleanupCategory& category, const StorageScanner::IsCancelled& isCancelled = {},
                 const std::string& home = {});

} // namespace quillmere::CleanupScanner
