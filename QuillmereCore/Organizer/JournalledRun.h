#pragma once

#include <optional>
#include <string>

#include "Organizer/FileOrganizer.h"
#include "Organizer/OrganizerJournalStore.h"
#include "Organizer/OrganizerRecords.h"
#include "Platform/Linux/Env.h"
#include "Utilities/Time.h"

// Organize runs and undos kept in step with their journal. The run's journal is written before
// the first move (every planned move, marked pending) and completed after it, so a run is never
// left without the record that undoes it; when that first write fails nothing is moved. A run or
// undo holds its folder's lock while it moves files, so a second one on the same folder, in this
// process or another, is refused; so is one in a folder the storage rules keep whole (`env`: the
// user's folders), whatever the plan says.
namespace quillmere::JournalledRun {

struct Organized {
    OrganizeOutcome outcome;
    // Why nothing was done: another run or undo is moving files in the folder, or the folder
    // lies where the storage rules protect.
    std::optional<std::string> refused;
    // A sentence for the user when the journal could not be written; absent when it was.
    std::optional<std::string> journalError;
    // Where a journal file that could not be read whole was set aside.
    std::optional<std::string> setAside;

    bool operator==(const Organized&) const = default;
};

struct Undone {
    UndoOutcome outcome;
    std::optional<std::string> refused;
    std::optional<std::string> journalError;
    std::optional<std::string> setAside;

    bool operator==(const Undone&) const = default;
};

Organized organize(const OrganizePlan& plan, Date now, OrganizerJournalStore& store, const Env& env = Env::current());
// Undoes the run, then drops its journal, or keeps only the moves whose files are not back, to
// be undone later or forgotten. Nothing is dropped before the organized folder's disk has synced the moves
// back (`sync`); when it can't (the outcome's syncError), the journal stays whole, and a later
// undo finds the files that made it back where they belong.
Undone undo(const OrganizeJournal& journal, OrganizerJournalStore& store, const Env& env = Env::current(),
            const FileOrganizer::Sync& sync = FileOrganizer::syncFolder);

struct Forgotten {
    // The run's folder is at its path again: the run can be undone, so it stays.
    bool folderBack = false;
    std::optional<std::string> journalError;
    std::optional<std::string> setAside;

    bool operator==(const Forgotten&) const = default;
};

// Lets go of a run whose folder isn't at its path (or only looks like it), or whose undo left files
// it could not put back: its journal is dropped and its files stay where they are.
Forgotten forget(const OrganizeJournal& journal, OrganizerJournalStore& store, const Env& env = Env::current());

} // namespace quillmere::JournalledRun
