#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Organizer/OrganizerRecords.h"

namespace quillmere {

// The journals of the latest organize runs, newest first, in one JSON file that every operation
// reads and rewrites whole. Every change holds the file's lock (a lock file beside it) from its
// read to its write, so the program and the command-line tool, or two of either, never lose each
// other's journals. A read failure reads as no journals; a write that fails leaves the previous
// file and says why, since a run without its journal cannot be undone. One object is used from
// one thread at a time.
class OrganizerJournalStore {
public:
    // What became of one write.
    struct Write {
        std::optional<std::string> error;    // why the file could not be written; absent when it was
        std::optional<std::string> setAside; // where a file that could not be read whole was moved first
        bool lost = false;                    // the journal to replace was no longer there

        bool ok() const { return !error && !lost; }
        bool operator==(const Write&) const = default;
    };

    static constexpr int kDefaultLimit = 10;
    static constexpr std::string_view kFileName = "organizer-journal.json";

    // The file at `path`, exactly; nothing on disk is touched until the first write.
    explicit OrganizerJournalStore(std::string path, int limit = kDefaultLimit);
    // kFileName in our data folder ($XDG_DATA_HOME/Quillmere), which is created private (0700).
    // Without a data folder (empty text) the journals live in memory for this process only.
    static OrganizerJournalStore inDataFolder(const std::string& dataFolder, int limit = kDefaultLimit);

    OrganizerJournalStore(OrganizerJournalStore&&) = default;
    OrganizerJournalStore& operator=(OrganizerJournalStore&&) = default;
    OrganizerJournalStore(const OrganizerJournalStore&) = delete;
    OrganizerJournalStore& operator=(const OrganizerJournalStore&) = delete;

    // The journals in file order. A record that cannot be read is left out; a missing or
    // unreadable file gives none.
    std::vector<OrganizeJournal> load() const;
    // Puts the journal first and keeps the first `limit` journals.
    Write append(const OrganizeJournal& journal);
    // Drops every journal with that id; the file is rewritten even when none matched.
    Write remove(const UUID& id);
    // Puts the journal where the one with its id is, keeping its place (after an undo that left
    // files to try again, or once a run is done). A journal that is no longer there is lost:
    // nothing is written and the write says so.
    Write replace(const OrganizeJournal& journal);

    const std::optional<std::string>& path() const { return path_; }
    int limit() const { return limit_; }

private:
    OrganizerJournalStore() = default;

    struct Contents {
        std::vector<OrganizeJournal> journals;
        bool missing = false; // no file yet
        bool intact = true;   // everything in the file was read back
    };
    Contents read() const;
    Write save(const std::vector<OrganizeJournal>& journals, const Contents& before);
    // Reads, changes and writes the file under its lock; `change` edits the journals and answers
    // false to write nothing.
    template <typename Change>
    Write update(Change change);

    std::optional<std::string> path_;          // absent: in memory only
    int limit_ = kDefaultLimit;
    std::vector<OrganizeJournal> memory_;      // the journals when there is no file
};

} // namespace quillmere
