#include "Organizer/JournalledRun.h"

#include "Organizer/FileOrganizer.h"

namespace quillmere::JournalledRun {

namespace {

void keepSetAside(std::optional<std::string>& into, const OrganizerJournalStore::Write& write) {
    if (write.setAside) into = write.setAside;
}

} // namespace

Organized organize(const OrganizePlan& plan, Date now, OrganizerJournalStore& store) {
    Organized result;
    if (plan.moves.empty()) return result;
    const OrganizeJournal intended = FileOrganizer::intendedJournal(plan, now);
    const auto first = store.append(intended);
    keepSetAside(result.setAside, first);
    if (!first.ok()) {
        result.journalError = "Nothing was moved: the journal that lets this run be undone could not be written (" +
                              *first.error + ").";
        return result;
    }

    result.outcome = FileOrganizer::execute(plan, now, intended.id);
    if (result.outcome.journal) {
        const auto done = store.replace(*result.outcome.journal);
        keepSetAside(result.setAside, done);
        if (!done.ok())
            result.journalError = "The files were moved, but their journal could not be completed (" + *done.error +
                                  "). It still lists every planned move, so the run can be undone.";
    } else {
        const auto dropped = store.remove(intended.id);
        keepSetAside(result.setAside, dropped);
        if (!dropped.ok())
            result.journalError = "Nothing was moved, but the journal still lists this run (" + *dropped.error + ").";
    }
    return result;
}

Undone undo(const OrganizeJournal& journal, OrganizerJournalStore& store) {
    Undone result{.outcome = FileOrganizer::undo(journal)};
    OrganizerJournalStore::Write write;
    if (result.outcome.retry.empty()) {
        write = store.remove(journal.id);
    } else {
        OrganizeJournal rest = journal;
        rest.moves = result.outcome.retry;
        write = store.replace(rest);
    }
    keepSetAside(result.setAside, write);
    if (!write.ok())
        result.journalError = "The journal could not be brought up to date (" + *write.error +
                              "): it still lists moves that were undone.";
    return result;
}

} // namespace quillmere::JournalledRun
