#include "Organizer/JournalledRun.h"

#include <cerrno>
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "Organizer/FileOrganizer.h"
#include "Platform/Linux/FileLock.h"
#include "Storage/StorageCleaner.h"
#include "Utilities/HomePath.h"

namespace quillmere::JournalledRun {

namespace {

void keepSetAside(std::optional<std::string>& into, const OrganizerJournalStore::Write& write) {
    if (write.setAside) into = write.setAside;
}

// “name” of the folder, as the user's sentences show it.
std::string quoted(const std::string& root) {
    return "\u201C" + std::string(OrganizerPath::lastComponent(root)) + "\u201D";
}

// The folder's own lock, held by a run or an undo while it moves files there: a second one in
// this or another process is refused rather than racing the first over the same files.
std::optional<std::string> claim(const std::string& root, FileLock& lock) {
    int error = 0;
    lock = FileLock::tryFolder(root, error);
    if (lock.held() || error != EWOULDBLOCK) return std::nullopt;
    return quoted(root) + " is being organized by another run. Try again when it has finished.";
}

// Writes a journal that went missing from the file while its files were moving (another run
// trimmed or rewrote the file) back in, so the run can still be undone; says what happened.
std::string writtenAgain(const OrganizeJournal& journal, OrganizerJournalStore& store,
                         std::optional<std::string>& setAside, const std::string& home) {
    const auto again = store.append(journal);
    keepSetAside(setAside, again);
    if (again.ok()) return "This run's journal was lost while it ran (journal lost); it has been written again.";
    return "This run's journal was lost while it ran (journal lost), and it could not be written again (" +
           store.failure(again, home) + ").";
}

// The claims a run or an undo may have left at the places of the moves kept: made, and the move
// onto them not known to have happened. The others were filled or taken back.
std::vector<Claim> claimsOf(const std::vector<MoveRecord>& kept, const std::vector<Claim>& claims) {
    std::set<std::string_view> places;
    for (const auto& record : kept) {
        places.insert(record.source);
        places.insert(record.destination);
    }
    std::vector<Claim> out;
    for (const auto& claim : claims)
        if (places.contains(claim.path) && std::find(out.begin(), out.end(), claim) == out.end()) out.push_back(claim);
    return out;
}

// Notes what a run or an undo tells as it goes, and keeps the claims for its journal.
struct Noting {
    OrganizerJournalStore::Notes notes;
    std::vector<Claim> claims;
    FileOrganizer::Progress progress() {
        return {.claimed = [this](const Claim& claim) {
                    notes.claimed(claim);
                    claims.push_back(claim);
                },
                .moved = [this](const MoveRecord& record) { notes.moved(record); }};
    }
};

// The journal of a run as it ended, on the one written before its first move: the folder as it
// was known then, the moves made, and those a failing volume may or may not have made, which keep
// the run marked as cut short (with every folder it may have made, and the claims its moves may
// have left). In plan order.
OrganizeJournal ended(const OrganizeJournal& intended, const OrganizeOutcome& outcome, const std::vector<Claim>& claims) {
    std::map<std::string_view, const MoveRecord*> made;
    if (outcome.journal)
        for (const auto& record : outcome.journal->moves) made.emplace(record.source, &record);
    const std::set<std::string_view> unsure(outcome.unsure.begin(), outcome.unsure.end());
    OrganizeJournal out = intended;
    out.moves.clear();
    for (const auto& record : intended.moves)
        if (auto it = made.find(record.source); it != made.end()) out.moves.push_back(*it->second);
        else if (unsure.contains(record.source)) out.moves.push_back(record);
    out.pending = !unsure.empty();
    // A move made filled its claim.
    std::vector<MoveRecord> notMade;
    std::copy_if(out.moves.begin(), out.moves.end(), std::back_inserter(notMade), [](const MoveRecord& m) { return m.unsure; });
    out.claims = claimsOf(notMade, claims);
    if (!out.pending && outcome.journal) out.createdDirectories = outcome.journal->createdDirectories;
    if (!out.rootIdentity && outcome.journal) out.rootIdentity = outcome.journal->rootIdentity;
    return out;
}

} // namespace

Organized organize(const OrganizePlan& plan, Date now, OrganizerJournalStore& store, const Env& env) {
    Organized result;
    if (plan.moves.empty()) return result;
    // A plan made elsewhere, or before the folder was swapped: nothing is journalled for it.
    if (auto kept = StorageCleaner::ProtectedAreas(env).reason(plan.root)) {
        result.refused = "Nothing in " + quoted(plan.root) + " was moved: " + *kept;
        return result;
    }
    FileLock folder;
    if (auto refused = claim(plan.root, folder)) {
        result.refused = std::move(refused);
        return result;
    }
    const OrganizeJournal intended = FileOrganizer::intendedJournal(plan, now);
    const auto first = store.append(intended);
    keepSetAside(result.setAside, first);
    if (!first.ok()) {
        result.journalError = "Nothing was moved: the journal that lets this run be undone could not be written (" +
                              store.failure(first, env.home) + ").";
        return result;
    }

    Noting noting{.notes = store.notes(intended.id), .claims = {}};
    result.outcome = FileOrganizer::execute(plan, now, intended.id, env, noting.progress());
    if (result.outcome.journal || !result.outcome.unsure.empty()) {
        const OrganizeJournal journal = ended(intended, result.outcome, noting.claims);
        const auto done = store.replace(journal);
        keepSetAside(result.setAside, done);
        if (done.lost)
            result.journalError = writtenAgain(journal, store, result.setAside, env.home);
        else if (!done.ok())
            result.journalError = "The files were moved, but their journal could not be completed (" +
                                  store.failure(done, env.home) +
                                  "). It still lists every planned move, so the run can be undone.";
    } else {
        const auto dropped = store.remove(intended.id);
        keepSetAside(result.setAside, dropped);
        if (!dropped.ok())
            result.journalError =
                "Nothing was moved, but the journal still lists this run (" + store.failure(dropped, env.home) + ").";
    }
    return result;
}

Undone undo(const OrganizeJournal& journal, OrganizerJournalStore& store, const Env& env,
            const FileOrganizer::Sync& sync) {
    Undone result;
    // The journal stays as it is: the run can be undone once the folder is no longer protected.
    if (auto kept = StorageCleaner::ProtectedAreas(env).reason(journal.root)) {
        result.refused = "Nothing in " + quoted(journal.root) + " was moved back: " + *kept;
        return result;
    }
    FileLock folder;
    if (auto refused = claim(journal.root, folder)) {
        result.refused = std::move(refused);
        return result;
    }
    // With what an earlier run or undo of it, cut off, noted; a claim this one makes is noted
    // before anything is renamed onto it, for the next undo should this one be cut off too.
    const OrganizeJournal noted = store.withNotes(journal);
    Noting noting{.notes = store.notes(journal.id), .claims = noted.claims};
    result.outcome = FileOrganizer::undo(noted, env, sync, noting.progress());
    // The journal stays whole: the outcome's syncError says why.
    if (result.outcome.syncError != 0) return result;
    OrganizerJournalStore::Write write;
    if (result.outcome.retry.empty()) {
        write = store.remove(journal.id);
    } else {
        OrganizeJournal rest = noted;
        rest.moves = result.outcome.retry;
        rest.claims = claimsOf(rest.moves, noting.claims);
        // The undo looked for them in the run's folder: the user may let them go.
        if (!result.outcome.folderAway()) rest.partlyUndone = true;
        write = store.replace(rest);
        // What is left to try again must stay journalled, even if the entry went meanwhile.
        if (write.lost) {
            keepSetAside(result.setAside, write);
            result.journalError = writtenAgain(rest, store, result.setAside, env.home);
            return result;
        }
    }
    keepSetAside(result.setAside, write);
    if (!write.ok())
        result.journalError = "The journal could not be brought up to date (" + store.failure(write, env.home) +
                              "): it still lists moves that were undone.";
    return result;
}

Forgotten forget(const OrganizeJournal& journal, OrganizerJournalStore& store, const Env& env) {
    Forgotten result;
    // Looked at again now: a folder back since the user was told is one whose run can be undone.
    // A run an undo already tried there is the user's to let go.
    if (!journal.partlyUndone && FileOrganizer::runFolder(journal) == RunFolder::here) {
        result.folderBack = true;
        return result;
    }
    // Only this run's entry goes, under the file's lock, whatever other runs wrote meanwhile.
    const auto write = store.remove(journal.id);
    keepSetAside(result.setAside, write);
    if (!write.ok())
        result.journalError = "The run in " + HomePath::abbreviated(journal.root, env.home) +
                              " stays listed: the journal could not be written (" + store.failure(write, env.home) +
                              "). Forget it again once the journal can be written.";
    return result;
}

} // namespace quillmere::JournalledRun
