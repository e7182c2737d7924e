#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Organizer/OrganizerRecords.h"
#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

// The journals of the latest organize runs, newest first, in one JSON file that every operation
// reads and rewrites whole. Every change holds the file's lock (a lock file beside it) from its
// read to its write, so the program and the command-line tool, or two of either, never lose each
// other's journals. A file that cannot be read whole is damage, told apart from no runs at all;
// its bytes are kept in a copy beside it before anything writes a fresh file. A write that fails
// leaves the previous file and says why, since a run without its journal cannot be undone. One
// object is used from one thread at a time.
class OrganizerJournalStore {
public:
    // What became of one write.
    struct Write {
        // Why the file could not be written, in the system's words; absent when it was.
        std::optional<std::string> error;
        bool notKeptAside = false;            // it could not be read whole, nor kept aside: it was left as it was
        std::optional<std::string> setAside; // where a file that could not be read whole was kept first
        bool lost = false;                    // the journal to replace was no longer there

        bool ok() const { return !error && !lost; }
        bool operator==(const Write&) const = default;
    };

    // Why the file could not be read whole.
    struct Damage {
        std::string path;                  // the journal file
        std::string why;                   // "it is a folder, not a file", "Permission denied"…
        bool partly = false;               // some journals were read all the same
        std::optional<std::string> keptAt; // a copy of its bytes; absent: it is left as it is

        bool operator==(const Damage&) const = default;
        // What the user is told, the paths shown with "~" for `home` (none: whole).
        std::string text(const std::string& home = {}) const;
    };
    struct Loaded {
        std::vector<OrganizeJournal> journals;
        std::optional<Damage> damage; // absent when the file was read whole or is not there

        bool operator==(const Loaded&) const = default;
    };

    // Said after a write that first kept a file it could not read whole: `where` it is now.
    static std::string keptAsideText(const std::string& where);
    // The file and why a write failed ("~/.local/share/Quillmere/organizer-journal.json: No space
    // left on device"), the file shown with "~" for `home` (none: whole).
    std::string failure(const Write& write, const std::string& home = {}) const;

    static constexpr int kDefaultLimit = 10;
    static constexpr std::string_view kFileName = "organizer-journal.json";

    // The file at `path`, exactly; nothing on disk is touched until the first write.
    explicit OrganizerJournalStore(std::string path, int limit = kDefaultLimit);
    // kFileName in our data folder ($XDG_DATA_HOME/Quillmere), which is created private (0700),
    // and again by a write that finds it missing. Without a data folder (empty text) the journals
    // live in memory for this process only.
    static OrganizerJournalStore inDataFolder(const std::string& dataFolder, int limit = kDefaultLimit);

    OrganizerJournalStore(OrganizerJournalStore&&) = default;
    OrganizerJournalStore& operator=(OrganizerJournalStore&&) = default;
    OrganizerJournalStore(const OrganizerJournalStore&) = delete;
    OrganizerJournalStore& operator=(const OrganizerJournalStore&) = delete;

    // The journals in file order. A record that cannot be read is left out; a missing or
    // unreadable file gives none.
    std::vector<OrganizeJournal> load() const;
    // The same, and what kept the file from being read whole. The bytes of a damaged file are
    // first copied beside it (stem.damaged-<time>.json, once for each damage; a copy is never
    // written over), so the user can be told where they are.
    Loaded examine();
    // Puts the journal first and keeps the first `limit` journals.
    Write append(const OrganizeJournal& journal);
    // Drops every journal with that id; the file is rewritten even when none matched.
    Write remove(const UUID& id);
    // Puts the journal where the one with its id is, keeping its place (after an undo that left
    // files to try again, or once a run is done). A journal that is no longer there is lost:
    // nothing is written and the write says so.
    Write replace(const OrganizeJournal& journal);

    // What a run or an undo notes as it goes, one line each in a file of its own beside the journal
    // (in memory for a store without one): each claim it makes, before anything is renamed onto it,
    // and each move a run makes. Where the program is killed in the middle (a quit that could not
    // wait), they are what tells the next undo which empty files are its claims and which moves
    // were made. Appended without a sync: they must outlive the program, not the machine. Read
    // back into their journal by load() and examine(), and dropped once a write holds the journal.
    class Notes {
    public:
        void claimed(const Claim& claim);
        void moved(const MoveRecord& record);

    private:
        friend class OrganizerJournalStore;
        void add(const std::string& line);
        std::optional<std::string> path_;
        std::vector<std::string>* memory_ = nullptr;
        UniqueFd fd_;
        bool failed_ = false;
    };
    // The notes of one run; for one thread, while the store lasts.
    Notes notes(const UUID& run);
    // The journal with what was noted for it: the moves made, the claims made.
    OrganizeJournal withNotes(OrganizeJournal journal) const;

    const std::optional<std::string>& path() const { return path_; }
    int limit() const { return limit_; }

private:
    OrganizerJournalStore() = default;

    struct Contents {
        std::vector<OrganizeJournal> journals;
        bool missing = false; // no file yet
        std::optional<std::string> damage; // why not everything in the file was read back
        std::optional<std::string> bytes;  // a damaged file's bytes, when they could be read
    };
    Contents read() const;
    Write save(const std::vector<OrganizeJournal>& journals, const Contents& before);
    // A copy of a damaged file's bytes beside it, or the one already made of the same bytes.
    std::optional<std::string> keepCopy(const std::string& bytes, int& error) const;
    // The free name for damaged bytes made now, with `number` above 1 for a second one.
    std::string damagedName(const std::string& stamp, int number) const;
    // The first of those names `take` claims (0), going on past EEXIST; absent with its errno.
    std::optional<std::string> intoDamagedName(const std::function<int(const std::string&)>& take, int& error) const;
    // Reads, changes and writes the file under its lock; `change` edits the journals and answers
    // false to write nothing.
    template <typename Change>
    Write update(Change change);

    std::optional<std::string> path_;          // absent: in memory only
    std::optional<std::string> folder_;        // our data folder, made again when it went missing
    int limit_ = kDefaultLimit;
    std::vector<OrganizeJournal> memory_;      // the journals when there is no file
    std::map<UUID, std::vector<std::string>> memoryNotes_; // the notes when there is no file

    std::string notesPath(const UUID& run) const;
    // The notes of runs whose journal a write now holds, or has dropped.
    void dropNotes(const UUID& run);
};

} // namespace quillmere
