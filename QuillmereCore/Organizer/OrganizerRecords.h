#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Organizer/FileCategory.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Utilities/TextOrder.h"
#include "Utilities/Time.h"
#include "Utilities/UUID.h"

namespace quillmere {

// How moved files are arranged; the label is also the stored setting's value.
enum class OrganizeGrouping { kind, kindAndMonth };
inline constexpr std::array<OrganizeGrouping, 2> organizeGroupings{OrganizeGrouping::kind,
                                                                   OrganizeGrouping::kindAndMonth};
std::string_view toString(OrganizeGrouping grouping);
std::optional<OrganizeGrouping> organizeGroupingFromString(std::string_view label);

// Why an item stays where it is; the text is what the user sees.
enum class SkipReason { folder, symlink, inProgress, recentlyModified, unknownType, nameTaken };
std::string_view toString(SkipReason reason);
std::optional<SkipReason> skipReasonFromString(std::string_view text);

struct SkippedItem {
    std::string name;
    std::string path;
    SkipReason reason = SkipReason::unknownType;
    std::optional<uint64_t> bytes; // absent for folders and packages
    std::optional<Date> modified;

    bool operator==(const SkippedItem&) const = default;
};

struct PlannedMove {
    std::string source;
    FileCategory category = FileCategory::documents;
    std::string relativeFolder; // "Images" or "Images/2024-05"
    std::string destination;
    uint64_t bytes = 0;
    std::optional<Date> modified;
    // The file as the listing saw it; absent where it could not be looked at.
    std::optional<ItemIdentity> listed;

    bool operator==(const PlannedMove&) const = default;

    std::string name() const;
    // The destination had to be numbered to avoid a collision.
    bool isRenamed() const;
};

struct OrganizePlan {
    std::string root;
    OrganizeGrouping grouping = OrganizeGrouping::kind;
    std::vector<PlannedMove> moves;     // in listing order
    std::vector<SkippedItem> skipped;   // in listing order
    // Why the folder could not be listed (the system's words); absent when it was.
    std::optional<std::string> unreadable;
    // Why nothing in the folder may move at all (it lies where the storage rules protect); the
    // plan then holds nothing.
    std::optional<std::string> refused;

    uint64_t totalBytes() const;
    // Distinct destination folders ("Images/2024-05" and "Images/2024-06" are two).
    int folderCount() const;
    // Categories in declaration order, each with its moves sorted by name (stable).
    std::vector<std::pair<FileCategory, std::vector<PlannedMove>>> byCategory(
        const TextOrder::Compare& order = TextOrder::standard) const;
    // The same plan without the moves whose source is in the set.
    OrganizePlan removing(const std::set<std::string>& sources) const;
};

struct MoveRecord {
    std::string source;
    std::string destination;
    // The moved file as it stood at its destination: its inode (on the run folder's device), birth
    // time, size and modification time, which a rename keeps. Absent in journals of the oldest
    // versions, and only partly there in later ones (the number alone, or no size).
    std::optional<ItemIdentity> moved;
    // In the journal of a run cut short: a planned move the run is not known to have made (it was
    // cut off there or before it), which the file's place alone tells.
    bool unsure = false;

    bool operator==(const MoveRecord&) const = default;

    // Whether `now`, found at one of the record's places, is the file the run moved, as far as the
    // record tells: its identity, the inode on `device` (the run's folder's now), without the number
    // on a volume that numbers its files afresh (`leeway`). Of a record without the file's times,
    // a file written after its run (`runDate`) is not the one it moved.
    bool isMovedFile(const ItemIdentity& now, unsigned leeway, Date runDate, uint64_t device) const;
};

// An empty file this program made at a name to hold it for a move, where the volume's rename can't
// refuse to replace (SafeRename::moveOntoClaim): as made, on the run's folder's volume. A move cut
// off between the claim and its rename leaves it there, and only this record tells it from an empty
// file of the user's.
struct Claim {
    std::string path;
    ItemIdentity made;

    bool operator==(const Claim&) const = default;
};

// A folder as the file system knows it, whatever path leads there.
struct FolderIdentity {
    // A folder: its inode and, where the volume keeps one, its birth time, which tells it from a
    // folder made anew at its path that was given the inode number the old one freed.
    ItemIdentity folder = ItemIdentity::ofType(true);
    // The file system's own id (statfs's f_fsid), 0 where it has none. Most disk file systems
    // derive it from their UUID, so it outlives the device number, which a volume plugged in
    // again or a loop image mounted anew may not keep.
    uint64_t volume = 0;
    // The volume's UUID or serial as its source gives it, where the id above does not stand for
    // it (FUSE, FAT, exFAT): another stick of the same label mounted at the same place is another
    // volume. Absent where none could be read, and in journals of older versions.
    std::optional<std::string> serial;
    // Where the file system numbers an inode afresh whenever it reads it again (FAT and exFAT, FUSE:
    // a folder dropped from the cache, a stick plugged in again), the numbers above are only the
    // run's. What lasts there is where the folder is: the path that really leads to it, no link on
    // the way, and the file system's type (statfs's f_type). Absent on other file systems.
    struct Place {
        std::string path;
        uint64_t fileSystem = 0;

        bool operator==(const Place&) const = default;
    };
    std::optional<Place> place;

    bool operator==(const FolderIdentity&) const = default;
    // Whether `now` is this folder, as recorded: on the same volume where its serial was read, at
    // the same place where it has one, else the same folder on the same file system, known by its
    // id where both have one, else by the device.
    bool sameFolder(const FolderIdentity& now) const;
};

// Where a run's folder is now, as its path leads: there; gone (renamed, deleted, its volume
// unplugged); another folder in its place (one made anew at the path, the empty mount point of
// an unmounted volume, a link pointed elsewhere); or a folder that only looks like it, on a volume
// whose files are told by what a copy of it shares, where what the run made is missing (a copy of
// the stick, made before the run, plugged in at its place).
enum class RunFolder { here, gone, another, lookAlike };

// One organize run, enough to undo it.
struct OrganizeJournal {
    UUID id;
    Date date = 0;
    std::string root;
    // The folder `root` led to when the run worked in it; absent in journals of older versions.
    std::optional<FolderIdentity> rootIdentity;
    std::vector<MoveRecord> moves;              // in execution order
    std::vector<std::string> createdDirectories; // in creation order, outermost first
    // Written before its run: the moves are the planned ones, and a run cut short (a crash, a
    // kill) did not make them all.
    bool pending = false;
    // An undo ran and left these moves: their files were not found where they could be put back
    // (moved, changed, or their name taken). They stay until they are back or the run is forgotten.
    bool partlyUndone = false;
    // The claims the run or an undo of it made that a move cut short may have left at its moves'
    // places.
    std::vector<Claim> claims;

    bool operator==(const OrganizeJournal&) const = default;
    // The moves known to have been made: all but the unsure ones of a run cut short.
    size_t movesMade() const;
};

// A file that was not moved (or moved back) and why, as a short phrase.
struct OrganizerFailure {
    std::string name;
    std::string reason;

    bool operator==(const OrganizerFailure&) const = default;
};

struct OrganizeOutcome {
    std::optional<OrganizeJournal> journal; // present only when at least one file moved
    std::vector<OrganizerFailure> failures;
    // The sources of the moves the volume failed in the middle of (it stopped answering): made or
    // not, no one can tell yet. Among the failures too; their records stay journalled.
    std::vector<std::string> unsure;

    bool operator==(const OrganizeOutcome&) const = default;
};

struct UndoOutcome {
    int restored = 0; // files this undo moved back
    // Files of the run that stood at their origin already (an earlier undo cut short, or the user,
    // put them back).
    int alreadyBack = 0;
    std::vector<OrganizerFailure> failures;
    // The records of the files that are not back, in execution order: they stay journalled until
    // their files are back or the run is forgotten.
    std::vector<MoveRecord> retry;
    // Where the run's folder is: unless it is there, nothing moved, and every record is kept for
    // when it is back.
    RunFolder folder = RunFolder::here;
    // The errno of the sync that failed after the files were moved back: the disk may not keep
    // those moves, so no record of them may be dropped yet. 0 when they are durable.
    int syncError = 0;

    bool operator==(const UndoOutcome&) const = default;
    bool folderAway() const { return folder != RunFolder::here; }
};

namespace OrganizerPath {
// Text after the last "/".
std::string_view lastComponent(std::string_view path);
// Text of the name after its last "." (empty without one; a leading dot starts no extension).
std::string_view extension(std::string_view name);
// The name without "." and its extension.
std::string_view stem(std::string_view name);
} // namespace OrganizerPath

} // namespace quillmere
