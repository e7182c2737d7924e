/*
 * Runs the journal store against real files in temporary folders and checks both what it returns
 * and what it leaves on disk. A journal built here goes in through append, comes back newest first
 * through load or examine, and leaves through remove or replace. When the file is damaged, the
 * tests follow its bytes into a copy or a moved original before the next write starts a good file.
 * The last tests cover the notes of an unfinished run, an undo driven by the stored file alone,
 * and the JSON forms that the reader accepts or refuses.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "Organizer/FileOrganizer.h"
#include "Organizer/OrganizerJSON.h"
#include "Organizer/OrganizerJournalStore.h"
#include "Platform/Linux/FileRead.h"
#include "support/OrdinaryUser.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// The default date carries .75 of a second on purpose: a journal read back from disk has lost it,
// so a test comparing whole journals must pass a whole-second date or correct the expected one.
// The random id makes two journals with the same root unequal.
OrganizeJournal journal(const std::string& root, Date date = 1'714'557'600.75) {
    return OrganizeJournal{.id = UUID::random(),
                           .date = date,
                           .root = root,
                           .moves = {{root + "/a.png", root + "/Images/2024-05/a.png"}, {root + "/b.pdf", root + "/Documents/b.pdf"}},
                           .createdDirectories = {root + "/Images", root + "/Images/2024-05"}};
}

// Keeps the order of the journals, so one comparison checks which runs are there, how many, and
// that the newest comes first.
std::vector<std::string> roots(const std::vector<OrganizeJournal>& journals) {
    std::vector<std::string> out;
    for (const auto& j : journals) out.push_back(j.root);
    return out;
}

// Sorted because directory_iterator promises no order. It lists hidden names as well, so a stray
// temporary file left by a write would make an exact comparison fail.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What the copies of damaged journals beside the file hold, in byte order.
std::vector<std::string> damagedCopies(const std::string& folder) {
    // The copies are compared by content, not by name. One that can't be read still adds an entry,
    // so it shows up as a mismatch instead of vanishing from the list. The 1 << 20 passed to the
    // read is 1 MiB, well above the 100 KiB of the largest damaged journal in these tests.
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            out.push_back(FileRead::file(entry.path(), 1 << 20).value_or("<unreadable>"));
    std::sort(out.begin(), out.end());
    return out;
}

// If stat fails, the zeroed struct gives 0, which matches neither 0600 nor 0700, so a missing file
// fails the check. The mask drops the file type bits and leaves the permissions.
unsigned mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST(OrganizerJournalStore, FirstAppendCreatesAPrivateFile) {
    test::TempDir data;
    auto store = OrganizerJournalStore::inDataFolder(data / "share/Quillmere");
    // The folder and its missing parent exist as soon as the store is built, before anything is
    // written.
    EXPECT_EQ(mode(data / "share/Quillmere"), 0700u);
    ASSERT_TRUE(store.path());
    EXPECT_EQ(*store.path(), data / "share/Quillmere/organizer-journal.json");
    // A journal that was never written reads as no runs, and reading creates nothing: neither the
    // journal nor its lock file appears until the first append.
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(entries(data / "share/Quillmere").empty());

    OrganizeJournal appended = journal("/home/ann/Downloads");
    store.append(appended);
    // The journal and the lock every change holds, both private.
    EXPECT_EQ(entries(data / "share/Quillmere"),
              (std::vector<std::string>{"organizer-journal.json", "organizer-journal.json.lock"}));
    EXPECT_EQ(mode(*store.path()), 0600u);
    EXPECT_EQ(mode(*store.path() + ".lock"), 0600u);

    // Read back equal but for the date, which keeps whole seconds.
    auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 1u);
    OrganizeJournal expected = appended;
    // 1'714'557'600.75 is stored as the text for 10:00:00, so the .75 is gone after loading.
    expected.date = 1'714'557'600;
    EXPECT_EQ(loaded[0], expected);

    // Parses the raw file instead of going through the store, so the on-disk names and the date
    // format are pinned down even if writer and reader were changed together. Files already on
    // users' disks depend on them.
    auto document = nlohmann::json::parse(FileRead::file(*store.path()).value());
    ASSERT_TRUE(document.is_array());
    EXPECT_EQ(document[0]["id"], appended.id.string());
    EXPECT_EQ(document[0]["date"], "2024-05-01T10:00:00Z");
    EXPECT_EQ(document[0]["moves"][1]["destination"], "/home/ann/Downloads/Documents/b.pdf");

    // A looser folder of ours is tightened.
    ::chmod((data / "share/Quillmere").c_str(), 0755);
    // The returned store isn't needed: building it is what sets the folder from 0755 back to 0700.
    OrganizerJournalStore::inDataFolder(data / "share/Quillmere");
    EXPECT_EQ(mode(data / "share/Quillmere"), 0700u);
}

TEST(OrganizerJournalStore, KeepsTheNewestUpToTheLimit) {
    test::TempDir data;
    OrganizerJournalStore store(data / "journal.json");
    // Eleven appends against a default limit of ten: /run1, the oldest, drops out and /run11
    // stands first.
    for (int i = 1; i <= 11; ++i) store.append(journal("/run" + std::to_string(i)));
    auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 10u);
    EXPECT_EQ(loaded.front().root, "/run11");
    EXPECT_EQ(loaded.back().root, "/run2");

    // A file written with a larger limit loads whole and is trimmed at the next append.
    OrganizerJournalStore small(data / "journal.json", 3);
    EXPECT_EQ(small.load().size(), 10u);
    // The limit applies on writing, not on reading. Ten journals plus the new one make eleven, and
    // the newest three stay: /run12, /run11 and /run10.
    small.append(journal("/run12"));
    EXPECT_EQ(roots(small.load()), (std::vector<std::string>{"/run12", "/run11", "/run10"}));

    // An id that isn't in the journal is no error and leaves the list as it was.
    small.remove(UUID::random());
    EXPECT_EQ(roots(small.load()), (std::vector<std::string>{"/run12", "/run11", "/run10"}));
    // Index 1 is /run11, the middle one, so the neighbours on both sides must survive in their
    // order.
    small.remove(small.load()[1].id);
    EXPECT_EQ(roots(small.load()), (std::vector<std::string>{"/run12", "/run10"}));

    OrganizerJournalStore fresh(data / "other.json");
    // Removing from a journal that doesn't exist still writes the file, as an empty array.
    fresh.remove(UUID::random());
    EXPECT_EQ(FileRead::file(data / "other.json"), "[]");
}

TEST(OrganizerJournalStore, ABadRecordIsSkippedAndTheFileKeptAside) {
    // A readable record that each case below copies and then spoils in one place, so a skipped
    // record can be blamed on that one change.
    auto good = nlohmann::json(journal("/good"));
    struct Case { std::string what; nlohmann::json record; };
    std::vector<Case> cases;
    for (const char* key : {"id", "date", "root", "moves", "createdDirectories"}) {
        // A fresh copy for each key: erasing from the shared record would leave later cases with
        // several keys missing at once.
        auto record = good;
        record.erase(key);
        cases.push_back({std::string("no ") + key, record});
    }
    auto record = good;
    record["date"] = "1 May 2024";
    cases.push_back({"date not ISO 8601", record});
    record = good;
    record["id"] = "run-1";
    cases.push_back({"id not a UUID", record});
    record = good;
    record["moves"][0] = "a.png";
    cases.push_back({"move not an object", record});
    record = good;
    record["createdDirectories"][0] = 7;
    cases.push_back({"folder not text", record});
    // An empty array where an object is expected: valid JSON, but with no fields to look up.
    cases.push_back({"not an object", nlohmann::json::array()});

    for (const auto& c : cases) {
        test::TempDir data;
        auto first = nlohmann::json(journal("/first"));
        auto last = nlohmann::json(journal("/last"));
        // The bad record stands between two good ones, which shows that reading goes on after it.
        // The dumped text is kept because the copy set aside must match it byte for byte.
        std::string original = nlohmann::json::array({first, c.record, last}).dump();
        data.write("journal.json", original);
        OrganizerJournalStore store(data / "journal.json");
        EXPECT_EQ(roots(store.load()), (std::vector<std::string>{"/first", "/last"})) << c.what;
        const auto examined = store.examine();
        EXPECT_EQ(roots(examined.journals), (std::vector<std::string>{"/first", "/last"})) << c.what;
        ASSERT_TRUE(examined.damage) << c.what;
        // Damage is partial here because two of the three records can still be read. When none
        // can, partly is false, as the next test expects.
        EXPECT_TRUE(examined.damage->partly) << c.what;

        // The copy made when the damage was found is the one the write keeps; no second one.
        EXPECT_EQ(store.append(journal("/new")).setAside, examined.damage->keptAt) << c.what;
        // The append carries the readable journals over behind the new one, so damage to a single
        // record doesn't cost the other runs their undo.
        EXPECT_EQ(roots(store.load()), (std::vector<std::string>{"/new", "/first", "/last"})) << c.what;
        EXPECT_EQ(damagedCopies(data.path()), (std::vector<std::string>{original})) << c.what;
    }
}

// Random bytes, a file cut short, JSON of the wrong shape: none of them reads as "no runs". Each
// damage is told, its bytes copied beside the file once, and no later damage or write loses them.
TEST(OrganizerJournalStore, ADamagedFileIsToldAndItsBytesKept) {
    // 100 KiB of noise from a fixed seed. The sequence of mt19937 is set by the standard, so a
    // failure can be repeated with the same bytes.
    std::string noise(100 * 1024, '\0');
    std::mt19937 random(58);
    for (char& byte : noise) byte = static_cast<char>(random());
    const std::string whole = nlohmann::json::array({nlohmann::json(journal("/home/ann/Downloads"))}).dump();
    struct Case { std::string what, bytes; };
    // The object and the number array are valid JSON, so a check of syntax alone would let them
    // through. The empty file counts as damage too, unlike a missing one, which simply means no
    // runs yet.
    for (const auto& c : std::vector<Case>{{"random bytes", noise},
                                           {"cut short", whole.substr(0, whole.size() / 2)},
                                           {"an object", R"({"id": 1})"},
                                           {"an array of numbers", "[1, 2]"},
                                           {"empty", ""}}) {
        test::TempDir data;
        const std::string path = data.write("organizer-journal.json", c.bytes);
        OrganizerJournalStore store(path);
        // An empty list from load looks the same as having no runs. Only examine tells the two
        // apart, through its damage.
        EXPECT_TRUE(store.load().empty()) << c.what;
        const auto first = store.examine();
        EXPECT_TRUE(first.journals.empty()) << c.what;
        // An assertion, not an expectation, because the lines below dereference both the damage
        // and the path of the copy.
        ASSERT_TRUE(first.damage && first.damage->keptAt) << c.what;
        EXPECT_FALSE(first.damage->partly) << c.what;
        // The copy's name is the journal's own with .damaged- and a distinguishing part put before
        // the extension: organizer-journal.json gives organizer-journal.damaged-….json.
        EXPECT_TRUE(first.damage->keptAt->starts_with(data / "organizer-journal.damaged-")) << *first.damage->keptAt;
        EXPECT_TRUE(first.damage->keptAt->ends_with(".json")) << *first.damage->keptAt;
        EXPECT_EQ(FileRead::file(*first.damage->keptAt, 1 << 20), c.bytes) << c.what;
        EXPECT_EQ(mode(*first.damage->keptAt), 0600u);
        EXPECT_EQ(first.damage->text(),
                  "The journal of organize runs is damaged and can't be read; a copy of it was kept at " +
                      *first.damage->keptAt +
                      ". The runs that can't be read from it can't be undone; their files stay where they are.")
            << c.what;
        // Asked again (the next undo, the next start), the same damage keeps its one copy.
        EXPECT_EQ(store.examine(), first) << c.what;

        // Another damage in the same second gets a copy of its own.
        data.write("organizer-journal.json", "[" + c.bytes);
        const auto second = store.examine();
        ASSERT_TRUE(second.damage && second.damage->keptAt) << c.what;
        EXPECT_NE(second.damage->keptAt, first.damage->keptAt) << c.what;

        // The append reports the copy that examine already made for the second damage. The
        // comparison at the end of the loop confirms that two copies exist, not three.
        const auto written = store.append(journal("/new"));
        EXPECT_TRUE(written.ok()) << c.what;
        EXPECT_EQ(written.setAside, second.damage->keptAt) << c.what;
        EXPECT_EQ(roots(store.load()), std::vector<std::string>{"/new"}) << c.what;
        // Once the write has put a good file in place, the earlier damage is no longer reported,
        // though its copies remain.
        EXPECT_EQ(store.examine().damage, std::nullopt) << c.what;
        // Sorted to match damagedCopies. For the empty case the two contents are the empty string
        // and a single bracket.
        std::vector<std::string> both{c.bytes, "[" + c.bytes};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(damagedCopies(data.path()), both) << c.what;
    }
}

// What is not a journal file at all is neither followed nor waited on: it is told, left as it is
// until a write moves it aside whole, and the journal starts again beside it.
TEST(OrganizerJournalStore, AJournalThatIsNotAFileOrCannotBeReadIsLeftAsItIs) {
    struct Case {
        std::string what;
        // Puts something other than a regular file at the given path. The folder around it is new
        // for each case, so the path is free.
        std::function<void(const std::string& path)> make;
        std::string why;
    };
    test::TempDir other;
    // The link's target is a perfectly good journal holding /x. If the store followed the link, it
    // would find that run and report no damage.
    const std::string good = other.write("kept.json", nlohmann::json::array({nlohmann::json(journal("/x"))}).dump());
    // Nobody opens the FIFO for writing, so a plain blocking open for reading would hang the test
    // rather than fail it.
    for (const auto& c : std::vector<Case>{
             {"a folder", [](const std::string& path) { fs::create_directory(path); }, "it is a folder, not a file"},
             {"a link to a good journal",
              [&](const std::string& path) { fs::create_symlink(good, path); },
              "it is a link, not a file"},
             {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, "it is not a regular file"}}) {
        test::TempDir data;
        const std::string path = data / "organizer-journal.json";
        c.make(path);
        OrganizerJournalStore store(path);
        const auto examined = store.examine();
        EXPECT_TRUE(examined.journals.empty()) << c.what;
        ASSERT_TRUE(examined.damage) << c.what;
        EXPECT_EQ(examined.damage->why, c.why);
        // There are no file contents to copy, so the message says where the thing was left instead
        // of naming a copy.
        EXPECT_FALSE(examined.damage->keptAt) << c.what;
        EXPECT_EQ(examined.damage->text("/nowhere"),
                  "The journal of organize runs can't be read (" + c.why + "); it was left as it is at " + path +
                      ". The runs that can't be read from it can't be undone; their files stay where they are.");

        // Only the write moves the obstacle away, and setAside then names the moved original
        // rather than a copy.
        const auto written = store.append(journal("/new"));
        ASSERT_TRUE(written.ok() && written.setAside) << c.what;
        struct stat before {}, now {};
        // lstat looks at the moved thing itself. With stat, a moved link would be judged by its
        // target.
        EXPECT_EQ(::lstat(written.setAside->c_str(), &before), 0) << c.what << ": moved aside whole";
        EXPECT_EQ(roots(store.load()), std::vector<std::string>{"/new"}) << c.what;
        // lstat again, so that a link still standing at the journal's path couldn't pass for the
        // new regular file.
        EXPECT_EQ(::lstat(path.c_str(), &now), 0);
        EXPECT_TRUE(S_ISREG(now.st_mode)) << c.what;
    }

    // A file the user may not read, as the user sees it.
    test::TempDir data;
    // The content is a valid empty journal, so the missing permission is the only thing that can
    // be reported as damage.
    const std::string path = data.write("organizer-journal.json", "[]");
    ::chmod(path.c_str(), 0);
    // Root reads files whatever their mode, so the check has to run as an ordinary user. When the
    // tests run as root, that user must own the folder to rename and create files in it; otherwise
    // the first half of the condition is true and chown is not called.
    ASSERT_TRUE(::geteuid() != 0 || ::chown(data.path().c_str(), test::kNobody, test::kNobody) == 0);
    // Each step returns its own number, so the status tells which one failed: 10 the examination,
    // 11 the append, 12 the journals read back.
    const int status = test::asOrdinaryUser([&] {
        OrganizerJournalStore store(path);
        const auto examined = store.examine();
        if (!examined.damage || examined.damage->why != "Permission denied" || examined.damage->keptAt) return 10;
        // The append can succeed although the file is unreadable, because renaming needs write
        // permission on the folder, not on the file.
        const auto written = store.append(journal("/new"));
        if (!written.ok() || !written.setAside) return 11;
        return roots(store.load()) == std::vector<std::string>{"/new"} ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
}

// A journal that cannot be written is said so: the run it records could not be undone.
TEST(OrganizerJournalStore, AWriteThatFailsSaysWhy) {
    test::TempDir data;
    // The parent of this path is a regular file, so the system answers ENOTDIR. That failure
    // doesn't depend on permissions and is the same for root.
    const std::string blocked = data.write("file", "") + "/journal.json";
    OrganizerJournalStore store(blocked);
    const auto written = store.append(journal("/a"));
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.error, "Not a directory");
    EXPECT_EQ(store.failure(written), blocked + ": Not a directory");
    // Given a folder as second argument, the message shortens that leading part of the path to a
    // tilde; without it the path stays whole.
    EXPECT_EQ(store.failure(written, data.path()), "~/file/journal.json: Not a directory");
    // Even with no such journal to remove, the failed write is reported.
    EXPECT_FALSE(store.remove(UUID::random()).ok());
}

// A data folder that could not be made (the first run ever, on a full disk) is why the journal
// can't be written, and the write says so rather than that the file's folder is missing; with room
// again, the next write makes it.
TEST(OrganizerJournalStore, ADataFolderThatCantBeMadeIsWhatTheWriteTells) {
    test::TempDir dir;
    const std::string disk = dir.mkdir("disk");
    const int status = test::withPrivateMounts([&] {
        // Room for one folder more than the volume's own.
        if (!test::mountVolume(disk, "size=1m,nr_inodes=2")) return 10;
        // The volume has an inode for .local but none for the share folder below it. Building the
        // store doesn't report this; the error comes out with the first append.
        auto store = OrganizerJournalStore::inDataFolder(disk + "/.local/share/Quillmere");
        const auto written = store.append(journal("/a"));
        // Expects the text for a full disk. Opening a file in the missing folder would give
        // ENOENT, which would hide the real cause.
        const std::string expected = *store.path() + ": " + std::strerror(ENOSPC);
        if (store.failure(written) != expected) {
            // Only a number comes back from this block, so the message that differed is printed
            // here.
            std::fprintf(stderr, "said: %s\n", store.failure(written).c_str());
            return 11;
        }
        // A remount changes the limits of the mounted volume in place, so the same store can go on
        // with the same path.
        if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, "size=1m,nr_inodes=50") != 0) return 12;
        // The list holds /b alone: the append of /a failed, and the store doesn't slip that run in
        // later.
        if (!store.append(journal("/b")).ok() || roots(store.load()) != std::vector<std::string>{"/b"}) return 13;
        return 0;
    });
    // Some systems don't allow private mounts. This must be checked before the status is compared
    // with 0, or the test would fail there instead of being skipped.
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

TEST(OrganizerJournalStore, WithoutADataFolderJournalsStayInMemory) {
    // An empty folder name gives a store without a path. It keeps the same order and the same
    // removal by id as one with a file.
    auto store = OrganizerJournalStore::inDataFolder("");
    EXPECT_FALSE(store.path());
    auto a = journal("/a"), b = journal("/b");
    store.append(a);
    store.append(b);
    EXPECT_EQ(roots(store.load()), (std::vector<std::string>{"/b", "/a"}));
    store.remove(b.id);
    // The whole journal is compared, with its date still at .75: kept in memory, it never passes
    // through the whole-second text of the file.
    EXPECT_EQ(store.load(), std::vector<OrganizeJournal>{a});
}

// What a run notes as it goes is read back into its journal: the moves it made, the claims it made,
// a line cut short by a kill left out. The notes go once a write holds the journal, and a run's
// notes never reach another run's journal. On disk and in memory alike.
TEST(OrganizerJournalStore, WhatARunNotedIsReadBackUntilItsJournalHoldsIt) {
    test::TempDir dir;
    for (const bool onDisk : {true, false}) {
        auto store = onDisk ? OrganizerJournalStore(dir / "journal.json") : OrganizerJournalStore::inDataFolder("");
        // Whole-second dates, so the same expected journals hold for the round trip through the
        // file and for memory.
        OrganizeJournal run = journal("/r", 1'714'557'600), other = journal("/o", 1'714'557'600);
        // Both runs start as unfinished, with their moves marked unsure, which is the state the
        // notes are there to settle.
        run.pending = other.pending = true;
        for (auto* j : {&run, &other})
            for (auto& move : j->moves) move.unsure = true;
        store.append(other);
        store.append(run);
        // Source and destination match the run's first move, so the note replaces that move's
        // record and adds what is known of the file.
        const MoveRecord made{.source = "/r/a.png", .destination = "/r/Images/2024-05/a.png",
                              .moved = ItemIdentity({.size = 3, .modified = FileTime{9, 0}})};
        const Claim claim{"/r/Documents/b.pdf", ItemIdentity({.inode = ItemIdentity::Inode{0, 8}, .size = 0,
                                                              .modified = FileTime{10, 0}})};
        {
            // The inner scope ends the notes object before the file is opened again below and read
            // by load.
            auto notes = store.notes(run.id);
            notes.moved(made);
            notes.claimed(claim);
        }
        if (onDisk) {
            // The notes lie beside the journal under the run's id. The added text stops in the
            // middle of a key and has no newline, like a line whose writing was interrupted.
            std::FILE* file = std::fopen((dir / ("journal-" + run.id.string() + ".notes")).c_str(), "a");
            ASSERT_TRUE(file);
            std::fputs(R"({"claimed":{"path":"/r/x","dev)", file);
            std::fclose(file);
        }
        // The expected result: the first move is replaced by the noted one, the claim is added,
        // and the second move stays unsure because nothing was noted for it.
        OrganizeJournal noted = run;
        noted.moves[0] = made;
        noted.claims = {claim};
        EXPECT_EQ(store.load(), (std::vector<OrganizeJournal>{noted, other})) << onDisk;
        // Of the two moves only the noted one counts as made; the unsure one doesn't.
        EXPECT_EQ(noted.movesMade(), 1u);
        EXPECT_EQ(store.examine().journals.at(0), noted) << onDisk;

        EXPECT_TRUE(store.replace(noted).ok());
        // Passes in the run as it was before the notes. Getting it back unchanged shows that
        // nothing is left to merge.
        EXPECT_EQ(store.withNotes(run), run) << "the notes went with the write that holds them";
        if (onDisk) {
            EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"journal.json", "journal.json.lock"}));
        }
    }
}

TEST(OrganizerJournalStore, ARunUndoneFromTheFileOnDisk) {
    test::TempDir folder, data;
    const std::string latin1 = "caf\xE9.pdf"; // not UTF-8, as on old archives and foreign disks
    // The names cover different extensions, none at all, one in capitals, and one that starts with
    // a byte that can't occur in UTF-8.
    for (const std::string name : {"a.jpg", "b.png", "report.pdf", "song.mp3", "notes", "Archive.ZIP", "\xFF.png"})
        folder.write(name, name + " content");
    folder.write(latin1, "latin-1 name");
    // The Documents folder and a report.pdf in it exist beforehand, so the run meets a name
    // already taken, and the undo must leave this older file and its folder alone.
    folder.write("Documents/report.pdf", "older report");
    // Maps each path to its contents, or to a marker for a folder, so one comparison catches a
    // lost file, swapped contents, a changed name byte or a folder left behind.
    auto listingOf = [&] {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            out[entry.path().string()] = entry.is_directory() ? "folder" : FileRead::file(entry.path()).value();
        return out;
    };
    const auto before = listingOf();

    auto plan = FileOrganizer::plan(folder.path(), OrganizeGrouping::kindAndMonth, 0, Clock::now() + 60);
    auto outcome = FileOrganizer::execute(plan, Clock::now());
    ASSERT_TRUE(outcome.journal);
    EXPECT_TRUE(outcome.failures.empty());
    auto store = OrganizerJournalStore::inDataFolder(data / "Quillmere");
    store.append(*outcome.journal);

    // The file stays valid UTF-8 JSON: each odd name readable, its bytes kept beside it.
    const auto stored = nlohmann::json::parse(FileRead::file(*store.path()).value_or(""), nullptr, false);
    ASSERT_TRUE(stored.is_array());
    int kept = 0;
    for (const auto& move : stored[0]["moves"]) {
        // Names that are valid UTF-8 are stored without the extra field. Only the two odd ones
        // need it, which is the count checked after the loop.
        if (!move.contains("sourcePercentEncoded")) continue;
        ++kept;
        EXPECT_TRUE(move["source"].get<std::string>().ends_with("\uFFFD.png") ||
                    move["source"].get<std::string>().ends_with("caf\uFFFD.pdf"))
            << move.dump();
        // The destination keeps the file's name and so has the same bad byte to preserve.
        EXPECT_TRUE(move.contains("destinationPercentEncoded"));
    }
    EXPECT_EQ(kept, 2);

    // A second store reads the file, so the undo works from what is on disk and not from anything
    // the first store holds.
    auto loaded = OrganizerJournalStore::inDataFolder(data / "Quillmere").load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].moves, outcome.journal->moves);
    auto undone = FileOrganizer::undo(loaded[0]);
    EXPECT_EQ(undone.restored, static_cast<int>(plan.moves.size()));
    EXPECT_TRUE(undone.failures.empty());
    EXPECT_EQ(listingOf(), before) << "every file back under its own bytes, the folders made gone";
}

TEST(OrganizerJournalStore, KeptBytesAreReadBackAndOldJournalsStillRead) {
    const std::string id = "0E0F3E52-57D1-4B7D-9A55-2B6A43C7F0A1";
    // Wraps one move in an otherwise complete journal. The extra text is spliced in after
    // createdDirectories, so it must bring its own leading comma. That list has one folder, which
    // is why an empty list of encoded folders counts as a mismatch.
    auto parsed = [&](const std::string& moveJSON, const std::string& extra = "") {
        return OrganizerJSON::journal(nlohmann::json::parse(
            R"({"id":")" + id + R"(","date":"2024-05-01T10:00:00Z","root":"/d","moves":[)" + moveJSON +
            R"(],"createdDirectories":["/d/Images"])" + extra + "}"));
    };
    struct Case {
        std::string label;
        std::string move;
        std::string extra;
        std::optional<std::string> source; // absent: the journal is unreadable
    };
    // Optional fields may be absent, but one that is malformed or lacks its partner makes the
    // whole journal unreadable. An inode needs its device, a path needs its file system and the
    // other way round, and a serial or a place needs the folder they describe. A birth time needs
    // the modification time, though not the reverse. Encoded text wins over the readable text, so
    // caf%E9 gives the byte E9 whatever the plain field shows.
    const std::vector<Case> cases{
        {"written before kept bytes", R"({"source":"/d/caf�.png","destination":"/d/Images/caf�.png"})", "",
         "/d/caf\uFFFD.png"},
        {"kept bytes win", R"({"source":"/d/caf�.png","sourcePercentEncoded":"/d/caf%E9.png","destination":"/d/x"})",
         "", "/d/caf\xE9.png"},
        {"not percent-encoding", R"({"source":"/d/a","sourcePercentEncoded":"/d/%G1","destination":"/d/x"})", "",
         std::nullopt},
        {"not text", R"({"source":"/d/a","sourcePercentEncoded":7,"destination":"/d/x"})", "", std::nullopt},
        {"folders kept", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"createdDirectoriesPercentEncoded":["/d/Images%FF"])", "/d/a.png"},
        {"folders miscounted", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"createdDirectoriesPercentEncoded":[])", std::nullopt},
        {"folder known", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})", R"(,"rootDevice":2049,"rootInode":7)",
         "/d/a.png"},
        {"half a folder", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})", R"(,"rootInode":7)", std::nullopt},
        {"not a folder", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})", R"(,"rootDevice":-1,"rootInode":7)",
         std::nullopt},
        {"volume known", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":2049,"rootInode":7,"rootVolume":99)", "/d/a.png"},
        {"not a volume", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":2049,"rootInode":7,"rootVolume":"x")", std::nullopt},
        {"place known", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":41,"rootInode":2,"rootPath":"/media/u/STICK/d","rootFileSystem":1702057286)", "/d/a.png"},
        {"birth of the folder known", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":2049,"rootInode":7,"rootBorn":[9,5])", "/d/a.png"},
        {"not a birth", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":2049,"rootInode":7,"rootBorn":9)", std::nullopt},
        {"serial known", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":41,"rootInode":2,"rootSerial":"6FAB-FF55","rootPath":"/media/u/STICK/d","rootFileSystem":1702057286)",
         "/d/a.png"},
        {"an empty serial", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":41,"rootInode":2,"rootSerial":"")", std::nullopt},
        {"a serial without the folder", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootSerial":"6FAB-FF55")", std::nullopt},
        {"a place without its file system", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":41,"rootInode":2,"rootPath":"/media/u/STICK/d")", std::nullopt},
        {"a place without its path", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootDevice":41,"rootInode":2,"rootFileSystem":1702057286)", std::nullopt},
        {"a place without the folder", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"rootPath":"/media/u/STICK/d","rootFileSystem":1702057286)", std::nullopt},
        {"size kept", R"({"source":"/d/a.png","destination":"/d/Images/a.png","size":5})", "", "/d/a.png"},
        {"not a size", R"({"source":"/d/a.png","destination":"/d/Images/a.png","size":-5})", "", std::nullopt},
        {"times kept",
         R"({"source":"/d/a.png","destination":"/d/Images/a.png","inode":5,"modified":[-5,999999999],"born":[9,0]})", "",
         "/d/a.png"},
        {"birth unknown", R"({"source":"/d/a.png","destination":"/d/Images/a.png","modified":[9,0]})", "", "/d/a.png"},
        {"birth without the rest", R"({"source":"/d/a.png","destination":"/d/Images/a.png","born":[9,0]})", "",
         std::nullopt},
        {"not nanoseconds", R"({"source":"/d/a.png","destination":"/d/Images/a.png","modified":[9,1000000000]})", "",
         std::nullopt},
        {"not a time", R"({"source":"/d/a.png","destination":"/d/Images/a.png","modified":"2024-05-01"})", "",
         std::nullopt},
        {"a time out of range",
         R"({"source":"/d/a.png","destination":"/d/Images/a.png","modified":[18446744073709551615,0]})", "", std::nullopt},
        // An older version's mark of an undo begun: read, and no file taken for a claim by it.
        {"an undo begun, no claims", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})", R"(,"undoBegun":true)",
         "/d/a.png"},
        {"a claim kept", R"({"source":"/d/a.png","destination":"/d/Images/a.png","unsure":true})",
         R"(,"claims":[{"path":"/d/Images/a.png","device":41,"inode":8,"modified":[9,0],"size":0}])", "/d/a.png"},
        {"a claim without its inode", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})",
         R"(,"claims":[{"path":"/d/Images/a.png","device":41,"modified":[9,0],"size":0}])", std::nullopt},
        {"claims not a list", R"({"source":"/d/a.png","destination":"/d/Images/a.png"})", R"(,"claims":{})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto journal = parsed(c.move, c.extra);
        // Asserts so that the code below can rely on both being set or both being empty.
        ASSERT_EQ(journal.has_value(), c.source.has_value()) << c.label;
        if (!journal) continue;
        EXPECT_EQ(journal->moves.at(0).source, *c.source) << c.label;
        if (c.label == "folders kept") {
            // The encoded folder replaces the plain one: %FF becomes the single byte after
            // /d/Images.
            EXPECT_EQ(journal->createdDirectories, std::vector<std::string>{"/d/Images\xFF"});
        }
        if (c.label == "an undo begun, no claims") {
            EXPECT_TRUE(journal->claims.empty());
        }
        if (c.label == "a claim kept") {
            EXPECT_TRUE(journal->moves.at(0).unsure);
            EXPECT_EQ(journal->claims,
                      (std::vector<Claim>{{"/d/Images/a.png", ItemIdentity({.inode = ItemIdentity::Inode{41, 8},
                                                                            .size = 0,
                                                                            .modified = FileTime{9, 0}})}}));
        }
        // The same file system number as 1702057286 in the cases above, written in hexadecimal.
        const FolderIdentity::Place stick{.path = "/media/u/STICK/d", .fileSystem = 0x65735546};
        auto folder = [](uint64_t device, uint64_t inode) {
            return FolderIdentity{.folder = {{.type = ItemIdentity::Type::folder,
                                              .inode = ItemIdentity::Inode{.device = device, .number = inode}}}};
        };
        // Stays empty unless a label below matches, so the other readable cases also check that no
        // identity is made up. The labels are compared as text: renaming a case means renaming it
        // here too.
        std::optional<FolderIdentity> identity;
        if (c.label == "folder known") identity = folder(2049, 7);
        if (c.label == "volume known") identity = folder(2049, 7), identity->volume = 99;
        if (c.label == "birth of the folder known") identity = folder(2049, 7), identity->folder.setBorn(FileTime{9, 5});
        // Must come before the line for the serial, which dereferences the identity filled in
        // here.
        if (c.label == "place known" || c.label == "serial known") identity = folder(41, 2), identity->place = stick;
        if (c.label == "serial known") identity->serial = "6FAB-FF55";
        EXPECT_EQ(journal->rootIdentity, identity) << c.label;
        // What a move's record knows of the file, its inode on the folder's device (none here).
        std::optional<ItemIdentity> moved;
        // A size is accepted without an inode or times. Times are pairs of seconds and
        // nanoseconds: seconds may be negative, and nanoseconds may reach 999999999 but not
        // 1000000000. 18446744073709551615 is the largest unsigned 64-bit number and doesn't fit
        // signed seconds.
        if (c.label == "size kept") moved = ItemIdentity({.size = 5});
        if (c.label == "times kept")
            moved = ItemIdentity({.inode = ItemIdentity::Inode{.number = 5}, .born = FileTime{9, 0}, .modified = FileTime{-5, 999'999'999}});
        if (c.label == "birth unknown") moved = ItemIdentity({.modified = FileTime{9, 0}});
        EXPECT_EQ(journal->moves.at(0).moved, moved) << c.label;
    }

    // Written and read again, every byte is back.
    OrganizeJournal odd{.id = UUID::random(),
                        .date = 1'714'557'600,
                        .root = "/d/\xC3(",
                        .rootIdentity = FolderIdentity{.folder = {{.type = ItemIdentity::Type::folder,
                                                                   .inode = ItemIdentity::Inode{2049, 7},
                                                                   .born = FileTime{4, 2}}},
                                                       .volume = 99,
                                                       .serial = "STICK \xFF",
                                                       .place = FolderIdentity::Place{"/m/\xC3(", 0x4d44}},
                        .moves = {{"/d/\xC3(/\xFF.png", "/d/\xC3(/Images/\xFF.png",
                                   ItemIdentity({.inode = ItemIdentity::Inode{2049, 12},
                                                 .born = FileTime{-1, 7},
                                                 .size = 3,
                                                 .modified = FileTime{1'714'557'600, 5}})}},
                        .createdDirectories = {"/d/\xC3(/Images"},
                        .claims = {{"/d/\xC3(/Images/\xFF.png", ItemIdentity({.inode = ItemIdentity::Inode{2049, 13},
                                                                              .size = 0,
                                                                              .modified = FileTime{1'714'557'601, 0}})}}};
    // In the root, the byte C3 opens a two-byte UTF-8 character, but the bracket after it can't
    // finish one, so the text is invalid in the middle and not only at its end. The date is in
    // whole seconds because the JSON text keeps no more; a fraction would make this comparison
    // fail.
    EXPECT_EQ(OrganizerJSON::journal(nlohmann::json(odd)), odd);
}
