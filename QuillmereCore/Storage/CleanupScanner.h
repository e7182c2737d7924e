#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/MountInfo.h"
#include "Storage/CleanupCatalog.h"
#include "Storage/StorageScanner.h"

namespace quillmere::WorkApart {
class Child;
}

namespace quillmere::CleanupScanner {

// Measures one category: a row per child of each readable source (`children`), however many, or
// per non-empty source (`whole`), largest first. The verdict is `ok` once any existing source was
// read, `denied` when the only existing sources refused listing, `missing` when none exists.
// `home` (empty: this user's) decides folder kinds and skipped folders. Blocks.
CleanupScan scan(const CleanupCategory& category, const StorageScanner::IsCancelled& isCancelled = {},
                 const std::string& home = {});

// Two parts of a category's scan as one, as `scan` judges a category by its sources: read once any
// source was, else refused once any was.
StorageScanner::Access joined(StorageScanner::Access a, StorageScanner::Access b);

// The Trash category: its own source (the home Trash) and every volume's Trash of the user's among
// `mounts`, the ones Empty Trash empties, so the size its question states is what it erases; a
// volume's items are named after the volume. The Trash of a volume that may not answer is found and
// listed by the helper that looks at that volume (Trash::survey), so nothing here waits on it; one
// that didn't answer, or rests, or that no helper could be started for, is named in `unreached`.
CleanupScan scanTrash(const CleanupCategory& category, const Env& env, const std::vector<MountEntry>& mounts,
                      const StorageScanner::IsCancelled& isCancelled = {});

// The helper's work (WorkApart) of listing a Trash it found ("trash") as the Trash category lists
// one, for the user's "home".
inline constexpr const char* kListTrash = "trash-listing";
std::string listTrashApart(const nlohmann::json& input, const WorkApart::Child& child);

} // namespace quillmere::CleanupScanner
