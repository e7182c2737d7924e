#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "DesignSystem/Confirmer.h"
#include "Platform/Linux/Trash.h"
#include "Storage/CleanupCatalog.h"
#include "Storage/StorageCleaner.h"

// What the storage model asks before it removes or runs anything, and what it reports after.
namespace quillmere::StorageTexts {

struct RemovalQuestion {
    ConfirmRequest request;
    // Every item is already in the Trash: the only confirming button deletes for good.
    bool allInTrash = false;
};

// The confirmation for removing items; `inTrash` tells, item by item, which already lie in one of
// the user's Trashes, as the removal will find them (Move to Trash leaves those where they are).
RemovalQuestion removal(const std::vector<Removable>& items, const std::vector<bool>& inTrash);
// The same, with the paths judged as written: for items no link leads anywhere (samples).
RemovalQuestion removal(const std::vector<Removable>& items, const Trash::Trashes& trashes);
// Whether the chosen button of `removal` means deleting for good; absent when it removes nothing.
std::optional<bool> removesPermanently(const RemovalQuestion& question, std::optional<size_t> answer);
// What a removal did; paths it names are written with home as "~".
Outcome removalOutcome(const RemovalReport& report, const std::string& home);
// What is shown while a removal is under way.
Outcome removalUnderWay(const std::vector<Removable>& items, bool permanently);
// How a removal or an Empty Trash under way as the program quit ended, which no page showed then.
struct Unshown {
    Outcome outcome;
    bool emptiesTrash = false; // an Empty Trash, not a removal
    std::string quit;          // which quit it was under way at: the same for all of one quit

    bool operator==(const Unshown&) const = default;
};
// What removals and Empty Trash under way at one quit, or at several, did.
Outcome unshownOutcome(const std::vector<Unshown>& kept);

ConfirmRequest command(const CleanupCommand& command, bool installed);
Outcome commandOutcome(const CleanupCommand& command, const StorageCleaner::CommandOutcome& result);

// `known` is what the Trash holds as the question is asked, 0 when unknown.
ConfirmRequest emptyTrash(uint64_t known);
// What is shown while the Trashes are being emptied.
Outcome emptyingTrash();
// What emptying every Trash did: a Trash that could not be emptied and why, each item that stayed
// once, a volume whose Trash couldn't be reached, and what would let the rest go, with home as "~".
Outcome emptyTrashOutcome(const StorageCleaner::EmptyReport& report, const std::string& home);

// What lies on a volume, as `notReached` names it: `subject` where it couldn't be read ("The
// Trash"), `one` and `many` as what one or several silent volumes hold ("its Trash", "their Trashes").
struct Reached {
    std::string_view subject;
    std::string_view one;
    std::string_view many;
};
inline constexpr Reached kTrashes{"The Trash", "its Trash", "their Trashes"};
inline constexpr Reached kFolder{"This folder", "this folder", "this folder"};
inline constexpr Reached kWhatLies{"What lies", "what lies there", "what lies there"};

// That what lies on volumes that didn't answer couldn't be reached ("The volume at ~/Videos didn't
// answer, so its Trash couldn't be reached."), and that it couldn't be read where no helper could be
// asked, one sentence each. Empty for no volume.
std::string notReached(const Reached& what, const std::vector<UnreachedVolume>& volumes, const std::string& home);

} // namespace quillmere::StorageTexts
