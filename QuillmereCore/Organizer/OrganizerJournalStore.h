#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Organizer/OrganizerRecords.h"

namespace quillmere {

// The journals of the latest organize runs, newest first, in one JSON file that every operation
// reads and rewrites whole. Nothing is reported: a read failure reads as no journals, a write
// failure leaves the previous file. Not thread-safe; its one user calls it from one thread.
class OrganizerJournalStore {
public:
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
    void append(const OrganizeJournal& journal);
    // Drops every journal with that id; the file is rewritten even when none matched.
    void remove(const UUID& id);
    // Puts the journal where the one with its id is, keeping its place (after an undo that left
    // files to try again); nothing when no journal has that id.
    void replace(const OrganizeJournal& journal);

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
    void save(const std::vector<OrganizeJournal>& journals, const Contents& before);

    std::optional<std::string> path_;          // absent: in memory only
    int limit_ = kDefaultLimit;
    std::vector<OrganizeJournal> memory_;      // the journals when there is no file
};

} // namespace quillmere
