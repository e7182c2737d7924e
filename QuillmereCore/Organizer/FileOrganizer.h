#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Organizer/OrganizerRecords.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/FolderListing.h"
#include "Utilities/TextOrder.h"
#include "Utilities/Time.h"

// The organizer engine: plans the moves of the loose files at the top of one folder into
// category folders, carries them out without ever replacing a file, and undoes a run from its
// journal. Stateless and synchronous; callers run it off the main thread. Failures are values.
namespace quillmere::FileOrganizer {

// Plans a folder without touching it. A folder that cannot be listed plans as empty; so does one
// the storage rules keep whole (`env` says where the user's protected places are), with the reason.
OrganizePlan plan(const std::string& root, OrganizeGrouping grouping, double minimumAge, Date now,
                  const TextOrder::Compare& order = TextOrder::standard, const Env& env = Env::current());
// The same over a listing already made (the items must be the folder's own entries).
OrganizePlan plan(const std::string& root, std::vector<ListedItem> items, OrganizeGrouping grouping,
                  double minimumAge, Date now, const TextOrder::Compare& order = TextOrder::standard);

// The category of a file name, by its lower-cased extension and screen-capture name prefixes.
std::optional<FileCategory> classify(std::string_view name);
// `base` is the lower-cased name without its extension. Linux keeps no screen-capture mark on
// files, so only the name prefixes count.
bool isScreenCapture(std::string_view base, std::span<const std::string_view> prefixes);
// "2024-05": the year and month of the date in the local time zone.
std::string monthFolder(Date date);
// directory + "/" + name, numbered "name 2.ext", "name 3.ext"… while the path exists on disk or
// its lower-cased form is in `taken`; the returned path is added to `taken` in lower case.
std::string uniqueDestination(const std::string& directory, const std::string& name,
                              std::unordered_set<std::string>& taken);

// Told as a run or an undo goes on, on its thread: each claim a move makes (where the volume's
// rename can't refuse to replace), before anything is renamed onto it, and each move a run has
// made. Whoever keeps the journal notes them where a run or an undo cut off (the program killed
// in the middle) leaves them for the next undo.
struct Progress {
    std::function<void(const Claim&)> claimed;
    std::function<void(const MoveRecord&)> moved;
};

// Carries out the plan's moves in order. Missing folders are created, and taken away again when
// nothing moved; nothing is overwritten. A file moves only while it is the one the plan listed (a
// file written to since stays and is named), and only the file that was looked at arrives: one
// put in its place at the last moment goes back. The journal knows the folder as it was before
// the first move.
// Nothing moves out of or into a folder the storage rules keep whole, judged where the folders
// opened for the run really are (one swapped for a link or a mount since planning included).
OrganizeOutcome execute(const OrganizePlan& plan, Date now);
// The same, the journal taking the given id.
OrganizeOutcome execute(const OrganizePlan& plan, Date now, const UUID& id, const Env& env = Env::current(),
                        const Progress& progress = {});
// The journal a run of the plan would leave if every move succeeded, with a fresh id, marked
// pending: every planned move, and the folders it needs that do not exist yet. Written before the run, it lets
// the run be undone even when the journal cannot be written afterwards.
OrganizeJournal intendedJournal(const OrganizePlan& plan, Date now);
// Where the run's folder is now, as its path leads, and whether what the run made is there where
// only that tells the run's volume from a copy of it: a folder the run made with most of its files
// where the run put them. Folders the user tidied away, their files put back by hand, don't make
// it another. Unless it is there, its undo waits for it.
RunFolder runFolder(const OrganizeJournal& journal);

// Makes what moved in one open folder durable on its disk: 0, or the errno of the failure.
using Sync = std::function<int(int folderFd)>;
// fsync(2) of the folder; a file system that syncs no folders (EINVAL) is no failure.
int syncFolder(int folderFd);

// Moves a run's files back, newest first, then removes the folders it created if empty. Only the
// file the run moved goes back: one found at its place that is not it (as its record tells: its
// inode, birth time, size and modification time, the number left out where inode numbers don't
// last) stays and is named, and so does one put there at the last moment. Every record whose file
// is not back is named in the outcome, to stay journalled. A file that already stands at its
// origin, the very one the run moved (an undo cut short, or the user, put it back), is counted
// apart. An empty file is taken for a claim a move cut short left only where the journal records
// that very file as made there by the run or an undo of it, and only where the volume's rename
// can't refuse to replace; it goes by a rename to a private name, where it is looked at once more
// before it is unlinked. A file a record names is judged first, so it is never taken for a claim.
// Once files are back, the organized folder and each folder they left are synced, so the caller
// drops their records only when the disk keeps the moves (`syncError` says when it may not). Of a
// pending journal (its run was cut short), a move that never happened is no failure: the file is
// still where it was. Nothing moves within a folder the storage rules keep whole. Nothing moves
// either while the run's folder isn't at its path, nor where nothing the run made is there on a
// volume a copy of which would look the same (`runFolder`).
UndoOutcome undo(const OrganizeJournal& journal, const Env& env = Env::current(), const Sync& sync = syncFolder,
                 const Progress& progress = {});

// Per-file reasons of the organizer's own (the others are the system's error texts).
inline constexpr std::string_view kFileGone = "The file is gone";
inline constexpr std::string_view kMovedSince = "It was moved or deleted since";
// Another file stands where the run put this one, or this one was written to since.
inline constexpr std::string_view kChangedSince = "It was changed or replaced since";
inline constexpr std::string_view kNameInUse = "Something else now uses the original name";
inline constexpr std::string_view kOutsideFolder = "Not inside the organized folder";
inline constexpr std::string_view kFolderIsLink = "A destination folder is a link";
inline constexpr std::string_view kNotAFile = "Not a regular file";
inline constexpr std::string_view kFolderAway = "The folder isn't there now";
inline constexpr std::string_view kNotTheRunsVolume = "What the run made isn't here";

} // namespace quillmere::FileOrganizer
