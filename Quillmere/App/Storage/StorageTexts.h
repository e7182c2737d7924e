#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "DesignSystem/Confirmer.h"
#include "Storage/CleanupCatalog.h"
#include "Storage/StorageCleaner.h"

// What the storage model asks before it removes or runs anything, and what it reports after.
namespace quillmere::StorageTexts {

// Whether a path lies inside the Trash folder (the folder itself does not).
bool inTrash(std::string_view path, std::string_view trashFiles);

struct RemovalQuestion {
    ConfirmRequest request;
    // Every item is already in the Trash: the only confirming button deletes for good.
    bool allInTrash = false;
};

// The confirmation for removing items; `trashFiles` is the Trash's files folder.
RemovalQuestion removal(const std::vector<Removable>& items, std::string_view trashFiles);
// Whether the chosen button of `removal` means deleting for good; absent when it removes nothing.
std::optional<bool> removesPermanently(const RemovalQuestion& question, std::optional<size_t> answer);
Outcome removalOutcome(const RemovalReport& report);

ConfirmRequest command(const CleanupCommand& command, bool installed);
Outcome commandOutcome(const CleanupCommand& command, const StorageCleaner::CommandOutcome& result);

// `known` is the Trash's last measured size, 0 when unknown.
ConfirmRequest emptyTrash(uint64_t known);
// `freed` is what the Trash held just before it was emptied.
Outcome emptyTrashOutcome(const std::optional<std::string>& error, uint64_t freed);

} // namespace quillmere::StorageTexts
