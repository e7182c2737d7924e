/*
 * Keeps the journals of organize runs, newest first, in one JSON file or, without a path, in
 * memory. A change goes through update(): it takes the lock beside the file, reads what is stored,
 * lets the caller edit the list, and save() sets aside what could not be read before replacing the
 * file. During a run, Notes appends claims and moves to a file of the run's own; load() and
 * examine() lay them over the stored journals. Notes are dropped only after the journal file has
 * been written, an order that has to stay.
 */
#include "Organizer/OrganizerJournalStore.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Organizer/OrganizerJSON.h"
#include "Platform/Linux/DirList.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileLock.h"
#include "Platform/Linux/FileReplace.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ParentFolder.h"
#include "Platform/Linux/PrivateFolder.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/HomePath.h"
#include "Utilities/JSONMember.h"

namespace quillmere {

namespace {

// 256 * 1,048,576 = 268,435,456 bytes, the bound for the journal and for a notes file alike.
constexpr size_t kMaxFileBytes = 256u << 20;
constexpr std::string_view kDamaged = "it is damaged";
constexpr std::string_view kLink = "it is a link, not a file";

// The time in a name that sorts and needs no quoting: 2024-05-01T100000Z.
std::string stampNow() {
    std::string stamp = ISO8601::format(Clock::now());
    std::erase(stamp, ':');
    return stamp;
}

} // namespace

// A store made straight from a path knows no data folder, so update() reports a missing parent
// folder as an error and does not try to make it.
OrganizerJournalStore::OrganizerJournalStore(std::string path, int limit)
    : path_(std::move(path)), limit_(limit) {}

OrganizerJournalStore OrganizerJournalStore::inDataFolder(const std::string& dataFolder, int limit) {
    if (dataFolder.empty()) {
        OrganizerJournalStore store;
        store.limit_ = limit;
        return store;
    }
    // A failure goes unreported here: update() finds the folder missing when it takes the lock,
    // tries again and returns the error.
    makePrivateFolder(dataFolder);
    OrganizerJournalStore store(dataFolder + "/" + std::string(kFileName), limit);
    store.folder_ = dataFolder;
    return store;
}

// Besides a good read there are three results: no file (`missing`), a file whose bytes were read
// but not all its journals (`damage` with `bytes`), and one whose bytes are not handed on
// (`damage` alone). save() copies in the second case and moves the file in the third. Notes are
// not laid over here, and the lock is the caller's to take.
OrganizerJournalStore::Contents OrganizerJournalStore::read() const {
    if (!path_) return Contents{.journals = memory_};
    // Only a regular file is a journal; a link is not followed, nor a FIFO waited on.
    struct stat st {};
    if (::lstat(path_->c_str(), &st) != 0) {
        // ENOTDIR means that something above the file in its path is not a folder, so no journal
        // can be there either.
        if (errno == ENOENT || errno == ENOTDIR) return Contents{.missing = true};
        return Contents{.damage = errorText(errno)};
    }
    if (S_ISLNK(st.st_mode)) return Contents{.damage = std::string(kLink)};
    if (S_ISDIR(st.st_mode)) return Contents{.damage = "it is a folder, not a file"};
    // The path can change between lstat and open, so the flags repeat the checks: O_NOFOLLOW fails
    // with ELOOP on a link, and O_NONBLOCK keeps a FIFO from holding up the open. fstat then looks
    // at what was really opened.
    UniqueFd fd(::open(path_->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return Contents{.damage = errno == ELOOP ? std::string(kLink) : errorText(errno)};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Contents{.damage = "it is not a regular file"};
    // One byte past the limit tells a file too large from one that just fits.
    auto whole = FileRead::descriptor(fd.get(), kMaxFileBytes + 1);
    if (!whole) return Contents{.damage = errorText(errno)};
    // No bytes are handed on, so save() moves the large file aside instead of copying it.
    if (whole->size() > kMaxFileBytes) return Contents{.damage = std::string("it is too large to be a journal")};
    std::string text = std::move(*whole);

    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_array()) return Contents{.damage = std::string(kDamaged), .bytes = text};
    Contents contents;
    for (const auto& element : document) {
        // One unreadable element does not cost the others: of three with a bad second one, the
        // first and third are returned, and the entire text goes into `bytes` for save() to set
        // aside.
        if (auto journal = OrganizerJSON::journal(element)) contents.journals.push_back(std::move(*journal));
        else contents.damage = kDamaged;
    }
    if (contents.damage) contents.bytes = std::move(text);
    return contents;
}

// Returns what could be read and says nothing of damage, which examine() reports.
std::vector<OrganizeJournal> OrganizerJournalStore::load() const {
    auto journals = read().journals;
    for (auto& journal : journals) journal = withNotes(std::move(journal));
    return journals;
}

// One file for each run, so its notes go with a single unlink: journal /data/runs.json and run ID
// give /data/runs-ID.notes. Needs path_, which the callers check first.
std::string OrganizerJournalStore::notesPath(const UUID& run) const {
    const std::string_view name = OrganizerPath::lastComponent(*path_);
    return fmt::format("{}/{}-{}.notes", parentFolder(*path_), OrganizerPath::stem(name), run.string());
}

// In memory the handle points at this store's own list, so it must not be used once the store is
// gone or dropNotes() has erased the run.
OrganizerJournalStore::Notes OrganizerJournalStore::notes(const UUID& run) {
    Notes notes;
    if (path_) notes.path_ = notesPath(run);
    else notes.memory_ = &memoryNotes_[run];
    return notes;
}

void OrganizerJournalStore::Notes::add(const std::string& line) {
    if (memory_) {
        memory_->push_back(line);
        return;
    }
    // Opened at the first note, so a run without notes creates no file. After one failed open,
    // `failed_` stops further tries.
    if (!fd_ && !failed_) {
        fd_.reset(::open(path_->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        // Without them a run cut off leaves its claims, which are then never taken for its own.
        failed_ = !fd_;
    }
    // The result is not looked at: add() has no way to report it, and the run goes on without the
    // line.
    if (fd_) FileReplace::writeAll(fd_.get(), line + "\n");
}

// Dumping escapes line breaks inside strings, so even a path with a newline in it makes one line,
// which is what withNotes() splits on. moved() depends on the same.
void OrganizerJournalStore::Notes::claimed(const Claim& claim) {
    add(nlohmann::json{{"claimed", claim}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void OrganizerJournalStore::Notes::moved(const MoveRecord& record) {
    add(nlohmann::json{{"moved", record}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Merges into a copy; the stored file is not touched. A `moved` note replaces the planned move
// with the same source and destination, the last such note winning, and changes nothing when no
// planned move matches. A `claimed` note adds to the claims.
OrganizeJournal OrganizerJournalStore::withNotes(OrganizeJournal journal) const {
    std::vector<std::string> lines;
    if (!path_) {
        if (auto noted = memoryNotes_.find(journal.id); noted != memoryNotes_.end()) lines = noted->second;
    } else if (auto text = FileRead::file(notesPath(journal.id), kMaxFileBytes, FileRead::Links::refuse)) {
        for (size_t start = 0; start < text->size();) {
            // With no newline left, find gives npos and min turns it into the end of the text. For
            // `ab`, a newline and `cd`, the lines are 0 to 2 and 3 to 5; start is then 6, past the
            // size of 5, and the loop ends.
            const size_t end = std::min(text->find('\n', start), text->size());
            lines.push_back(text->substr(start, end - start));
            start = end + 1;
        }
    }
    const uint64_t device =
        journal.rootIdentity && journal.rootIdentity->folder.inode() ? journal.rootIdentity->folder.inode()->device : 0;
    for (const auto& line : lines) {
        // A line cut short by the kill it outlived is no note.
        const auto note = nlohmann::json::parse(line, nullptr, false);
        if (!note.is_object()) continue;
        if (const auto* moved = JSONMember::find(note, "moved")) {
            auto record = OrganizerJSON::moveRecord(*moved, device);
            if (!record) continue;
            for (auto& planned : journal.moves)
                if (planned.source == record->source && planned.destination == record->destination)
                    planned = *record;
        } else if (const auto* claimed = JSONMember::find(note, "claimed")) {
            auto claim = OrganizerJSON::claim(*claimed);
            // A journal rewritten just before its notes were dropped may hold the claim already;
            // comparing first keeps it from being listed twice.
            if (claim && std::find(journal.claims.begin(), journal.claims.end(), *claim) == journal.claims.end())
                journal.claims.push_back(std::move(*claim));
        }
    }
    return journal;
}

void OrganizerJournalStore::dropNotes(const UUID& run) {
    // The result is ignored, since a run that wrote no notes has no file to unlink.
    if (path_) ::unlink(notesPath(run).c_str());
    else memoryNotes_.erase(run);
}

OrganizerJournalStore::Loaded OrganizerJournalStore::examine() {
    // Under the lock, so the copy is of the file no other writer is replacing. Without it the
    // copy is still worth making.
    FileLock lock;
    if (path_) {
        int error = 0;
        lock = FileLock::wait(*path_ + ".lock", error);
    }
    Contents contents = read();
    Loaded out{.journals = std::move(contents.journals)};
    for (auto& journal : out.journals) journal = withNotes(std::move(journal));
    if (contents.damage) {
        // Damage comes only from a file, as read() returns a memory store's journals without any,
        // so path_ is set here.
        out.damage = Damage{.path = *path_, .why = *contents.damage, .partly = !out.journals.empty()};
        int error = 0;
        // Without bytes there is nothing to copy: keptAt stays unset and text() says that the file
        // was left as it is.
        if (contents.bytes) out.damage->keptAt = keepCopy(*contents.bytes, error);
    }
    return out;
}

std::string OrganizerJournalStore::Damage::text(const std::string& home) const {
    auto shown = [&](const std::string& path) { return home.empty() ? path : HomePath::abbreviated(path, home); };
    const std::string whole = partly ? " whole" : "";
    const std::string what =
        keptAt ? "The journal of organize runs is damaged and can't be read" + whole + "; a copy of it was kept at " +
                     shown(*keptAt) + "."
               : "The journal of organize runs can't be read" + whole + " (" + why + "); it was left as it is at " +
                     shown(path) + ".";
    return what + " The runs that can't be read from it can't be undone; their files stay where they are.";
}

std::string OrganizerJournalStore::keptAsideText(const std::string& where) {
    return "The journal of earlier runs could not be read whole; what was in it is kept at " + where + ".";
}

// Meant for a write with `error` set; otherwise nothing follows the colon.
std::string OrganizerJournalStore::failure(const Write& write, const std::string& home) const {
    // A journal kept in memory is never written, so never fails.
    const std::string file = path_ ? HomePath::abbreviated(*path_, home) : std::string("the journal");
    return file + (write.notKeptAside ? " could not be read whole, nor kept aside: " : ": ") + write.error.value_or("");
}

// For runs.json the first name is runs.damaged-2024-05-01T100000Z.json and the second
// runs.damaged-2024-05-01T100000Z-2.json. The extension stays last, and a name without one gets no
// trailing dot.
std::string OrganizerJournalStore::damagedName(const std::string& stamp, int number) const {
    const std::string_view name = OrganizerPath::lastComponent(*path_);
    const std::string_view extension = OrganizerPath::extension(name);
    return fmt::format("{}/{}.damaged-{}{}{}{}", parentFolder(*path_), OrganizerPath::stem(name), stamp,
                       number > 1 ? fmt::format("-{}", number) : std::string(), extension.empty() ? "" : ".", extension);
}

std::optional<std::string> OrganizerJournalStore::keepCopy(const std::string& bytes, int& error) const {
    // The same damage seen again (every undo, every start of the program) is kept once.
    const std::string prefix(OrganizerPath::stem(OrganizerPath::lastComponent(*path_)));
    for (const auto& entry : DirList::names(parentFolder(*path_))) {
        if (!entry.starts_with(prefix + ".damaged-")) continue;
        const std::string copy = parentFolder(*path_) + "/" + entry;
        // One byte past the expected size, so a longer file can't match on its beginning alone.
        if (FileRead::file(copy, bytes.size() + 1, FileRead::Links::refuse) == bytes) return copy;
    }
    return intoDamagedName(
        [&bytes](const std::string& copy) {
            // O_EXCL never opens a file that exists: a taken name gives EEXIST, on which
            // intoDamagedName() tries the next number.
            UniqueFd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!fd) return errno;
            int failed = FileReplace::writeAll(fd.get(), bytes);
            // The copy has to be on disk before it is reported as kept, because save() goes on to
            // replace the original.
            if (failed == 0 && ::fsync(fd.get()) != 0) failed = errno;
            // release() gives up the descriptor so that it isn't closed a second time, and an
            // earlier error is not overwritten by one from close.
            if (::close(fd.release()) != 0 && failed == 0) failed = errno;
            // A copy that failed midway is removed, so no partial file stays behind under a
            // damaged name.
            if (failed != 0) ::unlink(copy.c_str());
            return failed;
        },
        error);
}

// `take` puts something at the name it is given and returns 0 or an errno. EEXIST moves on to the
// next number, any other error ends the search, and after 100 taken names the result is absent
// with `error` still EEXIST.
std::optional<std::string> OrganizerJournalStore::intoDamagedName(const std::function<int(const std::string&)>& take,
                                                                  int& error) const {
    const std::string stamp = stampNow();
    for (int number = 1; number <= 100; ++number) {
        const std::string name = damagedName(stamp, number);
        error = take(name);
        if (error == 0) return name;
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// `before` must be what read() returned under the lock that is still held, since it decides
// whether the present file may be replaced.
OrganizerJournalStore::Write OrganizerJournalStore::save(const std::vector<OrganizeJournal>& journals,
                                                         const Contents& before) {
    if (!path_) {
        memory_ = journals;
        return {};
    }
    Write write;
    // Whatever could not be read back is kept rather than written over: its bytes copied, or,
    // when they cannot be read, the file itself moved aside. If neither works, the old file
    // stays and this write is dropped.
    if (!before.missing && before.damage) {
        int error = 0;
        if (before.bytes) {
            write.setAside = keepCopy(*before.bytes, error);
        } else {
            write.setAside = intoDamagedName(
                [this](const std::string& aside) {
                    return SafeRename::move(AT_FDCWD, path_->c_str(), AT_FDCWD, aside.c_str());
                },
                error);
            if (error == ENOENT) error = 0; // gone meanwhile: nothing left to keep
        }
        // After an ENOENT, cleared above, nothing was set aside but there is no error either, so
        // the write goes ahead.
        if (!write.setAside && error != 0) {
            write.error = errorText(error);
            write.notKeptAside = true;
            return write;
        }
    }
    // Non-UTF-8 bytes in a path are replaced rather than failing the whole write.
    std::string bytes = nlohmann::json(journals).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A reader sees the old file or the new one, never half of one.
    if (const int error = FileReplace::write(*path_, bytes, FileReplace::Access::owner)) write.error = errorText(error);
    return write;
}

// Reads, changes and writes under one lock, so that two writers can't each start from the same
// list and lose the other's change. `change` edits the list and returns whether to save it;
// through its Write it can tell the caller why not. The lock is on a file of its own because the
// journal file is replaced.
template <typename Change>
OrganizerJournalStore::Write OrganizerJournalStore::update(Change change) {
    FileLock lock;
    if (path_) {
        int error = 0;
        lock = FileLock::wait(*path_ + ".lock", error);
        // A data folder that could not be made earlier (a full disk) is tried again, and why it
        // can't be made is what the user needs to hear.
        if (!lock.held() && error == ENOENT && folder_) {
            if (const int made = makePrivateFolder(*folder_)) error = made;
            else lock = FileLock::wait(*path_ + ".lock", error);
        }
        // Without its lock the file cannot be changed safely: as good as a write that failed.
        if (!lock.held()) return {.error = errorText(error)};
    }
    // Read without notes, so other runs are written back as they were stored and their notes files
    // still apply.
    Contents before = read();
    std::vector<OrganizeJournal> journals = before.journals;
    Write write;
    if (!change(journals, write)) return write;
    return save(journals, before);
}

// The new journal goes first and the oldest fall off the end: with a limit of 3, adding D to A, B,
// C stores D, A, B, and C's notes are dropped. The new id is on the list too, so that notes left
// under it are not laid over the fresh journal.
OrganizerJournalStore::Write OrganizerJournalStore::append(const OrganizeJournal& journal) {
    std::vector<UUID> dropped{journal.id};
    auto write = update([&](std::vector<OrganizeJournal>& journals, Write&) {
        journals.insert(journals.begin(), journal);
        // A negative limit counts as 0, under which not even the new journal is kept; cast
        // directly, it would become a huge size_t.
        const size_t kept = std::min(journals.size(), static_cast<size_t>(std::max(limit_, 0)));
        for (size_t i = kept; i < journals.size(); ++i) dropped.push_back(journals[i].id);
        journals.resize(kept);
        return true;
    });
    // If the write failed, the old file still lists these runs and still needs their notes.
    if (write.ok())
        for (const auto& id : dropped) dropNotes(id);
    return write;
}

// An id that isn't stored is no error: the list is written back without a change.
OrganizerJournalStore::Write OrganizerJournalStore::remove(const UUID& id) {
    auto write = update([&](std::vector<OrganizeJournal>& journals, Write&) {
        std::erase_if(journals, [&](const OrganizeJournal& j) { return j.id == id; });
        return true;
    });
    if (write.ok()) dropNotes(id);
    return write;
}

// The stored journal keeps its place in the order. When its id is no longer there, nothing is
// written and `lost` is set, so a removed run does not come back.
OrganizerJournalStore::Write OrganizerJournalStore::replace(const OrganizeJournal& journal) {
    auto write = update([&](std::vector<OrganizeJournal>& journals, Write& write) {
        for (auto& stored : journals)
            if (stored.id == journal.id) {
                stored = journal;
                return true;
            }
        write.lost = true;
        return false;
    });
    // The journal given must already hold what the notes say, because they are gone after this.
    if (write.ok()) dropNotes(journal.id);
    return write;
}

} // namespace quillmere
