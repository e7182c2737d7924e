#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Organizer/FileOrganizer.h"
#include "Organizer/JournalledRun.h"
#include "Platform/Linux/FileLock.h"
#include "Platform/Linux/FileRead.h"
#include "QuillmereCore/Storage/StorageTestSupport.h"
#include "support/FuseVolumes.h"
#include "support/PrivateMounts.h"
#include "support/RefusedCalls.h"
#include "support/RemovalMoments.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// `count` documents in `folder/inbox`, old enough to be organized; the plan that moves them.
OrganizePlan inboxOf(const test::TempDir& dir, int count) {
    for (int i = 0; i < count; ++i) dir.write("inbox/" + std::string(60, 'r') + std::to_string(i) + ".pdf", "words");
    return FileOrganizer::plan(dir / "inbox", OrganizeGrouping::kind, 0, Clock::now() + 60);
}

int inboxFiles(const test::TempDir& dir) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir / "inbox")) n += entry.is_regular_file();
    return n;
}

} // namespace

TEST(JournalledRun, RecordsTheRunThenUndoesIt) {
    test::TempDir dir;
    const auto plan = inboxOf(dir, 3);
    ASSERT_EQ(plan.moves.size(), 3u);
    OrganizerJournalStore store(dir / "journal.json");
    const Date now = std::floor(Clock::now()); // the file keeps whole seconds
    const auto run = JournalledRun::organize(plan, now, store);
    EXPECT_EQ(run.journalError, std::nullopt);
    ASSERT_TRUE(run.outcome.journal);
    EXPECT_EQ(store.load(), std::vector<OrganizeJournal>{*run.outcome.journal}) << "the completed journal, once";
    EXPECT_EQ(inboxFiles(dir), 0);

    const auto undone = JournalledRun::undo(store.load().at(0), store);
    EXPECT_EQ(undone.outcome.restored, 3);
    EXPECT_EQ(undone.journalError, std::nullopt);
    EXPECT_TRUE(store.load().empty());
    EXPECT_EQ(inboxFiles(dir), 3);
    EXPECT_FALSE(fs::exists(dir / "inbox/Documents"));
}

TEST(JournalledRun, NothingMovesWhenTheJournalCannotBeWritten) {
    test::TempDir dir;
    const auto plan = inboxOf(dir, 2);
    const std::string journal = dir.write("file", "") + "/journal.json";
    OrganizerJournalStore store(journal);
    const auto run = JournalledRun::organize(plan, Clock::now(), store);
    EXPECT_EQ(run.outcome, OrganizeOutcome{});
    ASSERT_TRUE(run.journalError);
    EXPECT_TRUE(run.journalError->starts_with("Nothing was moved: the journal that lets this run be undone could "
                                              "not be written (" + journal))
        << *run.journalError;
    EXPECT_EQ(inboxFiles(dir), 2);
    EXPECT_FALSE(fs::exists(dir / "inbox/Documents"));
}

// The journal's disk has room for one journal but not for the rewrite after the run: the record
// written before the first move still undoes every file.
TEST(JournalledRun, AJournalDiskThatFillsDuringTheRunStillLeavesItUndoable) {
    test::TempDir dir;
    const std::string disk = dir.mkdir("journal-disk");
    const int status = test::withPrivateMounts([&] {
        if (!test::mountVolume(disk, "size=16k")) return 5;
        const auto plan = inboxOf(dir, 40);
        OrganizerJournalStore store(disk + "/journal.json");
        const auto run = JournalledRun::organize(plan, Clock::now(), store);
        if (!run.outcome.journal || run.outcome.journal->moves.size() != 40 || inboxFiles(dir) != 0) return 1;
        if (!run.journalError || run.journalError->find("could not be completed") == std::string::npos ||
            run.journalError->find("No space left on device") == std::string::npos)
            return 2;
        const auto kept = store.load();
        if (kept.size() != 1 || kept[0].moves.size() != 40) return 3;
        const auto undone = JournalledRun::undo(kept[0], store);
        if (undone.outcome.restored != 40 || inboxFiles(dir) != 40 || fs::exists(dir / "inbox/Documents")) return 4;
        return 0;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

namespace {

// `count` documents in `folder` (made), old enough to be organized.
OrganizePlan folderOf(const std::string& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/note" + std::to_string(i) + ".txt";
        std::ofstream(path) << i;
    }
    return FileOrganizer::plan(folder, OrganizeGrouping::kind, 0, Clock::now() + 60);
}

} // namespace

// The program and the command-line tool share one journal file. Two runs at once, one by the
// tool and one by the engine in another process, each find their record kept, round after round.
TEST(JournalledRun, TwoProcessesAtOnceKeepBothJournals) {
    test::TempDir dir;
    const std::string journal = dir / "data/Quillmere/organizer-journal.json";
    fs::create_directories(dir / "data/Quillmere");
    for (int round = 0; round < 20; ++round) {
        const std::string byTool = dir / ("tool" + std::to_string(round));
        const std::string byEngine = dir / ("engine" + std::to_string(round));
        folderOf(byTool, 30);
        const auto plan = folderOf(byEngine, 30);
        const pid_t engine = ::fork();
        if (engine == 0) {
            OrganizerJournalStore store(journal);
            const auto run = JournalledRun::organize(plan, Clock::now(), store);
            ::_exit(run.outcome.journal && !run.journalError ? 0 : 1);
        }
        const auto tool = test::runTool("quillmere-organize", dir.path(),
                                        {"run", byTool, "--min-age", "0", "--force", "--journal", journal});
        int status = 0;
        ::waitpid(engine, &status, 0);
        ASSERT_EQ(tool.status, 0) << "round " << round;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;

        OrganizerJournalStore store(journal);
        std::map<std::string, OrganizeJournal> byRoot;
        for (const auto& kept : store.load()) byRoot[kept.root] = kept;
        ASSERT_EQ(byRoot.count(byTool), 1u) << "round " << round << ": the tool's run lost its journal";
        ASSERT_EQ(byRoot.count(byEngine), 1u) << "round " << round << ": the engine's run lost its journal";
        for (const auto& root : {byTool, byEngine}) {
            EXPECT_EQ(byRoot[root].moves.size(), 30u);
            EXPECT_FALSE(byRoot[root].pending) << "completed";
            EXPECT_EQ(JournalledRun::undo(byRoot[root], store).outcome.restored, 30);
        }
    }
}

// A second run, or an undo, on a folder that a run in another process is organizing is refused
// with a clear sentence, and changes nothing.
TEST(JournalledRun, ASecondRunOnAFolderBeingOrganizedIsRefused) {
    test::TempDir dir;
    const std::string folder = dir / "Downloads";
    const auto plan = folderOf(folder, 5);
    const std::string journal = dir / "journal.json";
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Stands in for a run in progress: holds the folder's lock until told to let go.
        int error = 0;
        const FileLock lock = FileLock::tryFolder(folder, error);
        char byte = lock.held() ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(fromChild[1], &byte, 1);
        [[maybe_unused]] auto r = ::read(toChild[0], &byte, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(fromChild[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    OrganizerJournalStore store(journal);
    const auto run = JournalledRun::organize(plan, Clock::now(), store);
    EXPECT_EQ(run.refused, "\u201CDownloads\u201D is being organized by another run. Try again when it has finished.");
    EXPECT_FALSE(run.outcome.journal);
    EXPECT_TRUE(store.load().empty());
    EXPECT_FALSE(fs::exists(folder + "/Documents"));
    const auto tool = test::runTool("quillmere-organize", dir.path(),
                                    {"run", folder, "--min-age", "0", "--force", "--journal", journal}, true);
    EXPECT_EQ(tool.status, 1);
    EXPECT_NE(tool.text.find("is being organized by another run"), std::string::npos) << tool.text;
    EXPECT_FALSE(fs::exists(folder + "/Documents"));

    [[maybe_unused]] auto w = ::write(toChild[1], "x", 1);
    ::waitpid(holder, nullptr, 0);
    const auto after = JournalledRun::organize(plan, Clock::now(), store);
    EXPECT_FALSE(after.refused);
    ASSERT_TRUE(after.outcome.journal);
    EXPECT_EQ(after.outcome.journal->moves.size(), 5u);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

// A journal that went missing from the file while its run worked (another run's write) is
// an error the run tells, and the record is written again so nothing is left unundoable.
TEST(JournalledRun, AJournalLostMeanwhileIsToldAndWrittenAgain) {
    test::TempDir dir;
    const auto plan = inboxOf(dir, 3);
    OrganizerJournalStore store(dir / "journal.json");
    const auto run = JournalledRun::organize(plan, Clock::now(), store);
    ASSERT_TRUE(run.outcome.journal);
    EXPECT_EQ(store.replace(OrganizeJournal{.id = UUID::random(), .root = dir / "inbox"}).lost, true);

    if (::geteuid() != 0) GTEST_SKIP() << "the refused undo needs another user than the folder's owner";
    // The undo is refused by the system for every file (the folder is root's), so all three are
    // left to try again; meanwhile another run dropped the journal from the file.
    ASSERT_TRUE(store.remove(run.outcome.journal->id).ok());
    fs::create_directories(dir / "journals");
    test::giveToOrdinaryUser(dir / "journals", dir.path());
    const OrganizeJournal journal = *run.outcome.journal;
    const int answer = test::asOrdinaryUser([&] {
        OrganizerJournalStore store(dir / "journals/journal.json");
        const auto undone = JournalledRun::undo(journal, store);
        if (undone.outcome.retry.size() != 3) return 1;
        if (!undone.journalError || undone.journalError->find("journal lost") == std::string::npos ||
            undone.journalError->find("written again") == std::string::npos)
            return 2;
        const auto kept = store.load();
        return kept.size() == 1 && kept[0].moves.size() == 3 ? 0 : 3;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(inboxFiles(dir), 0) << "nothing was moved back by the refused undo";
}

namespace {

// What an undo left: how many came back, whether the folder was away, and the journal file.
struct AfterUndo {
    int restored;
    bool away;
    std::vector<OrganizeJournal> journals;

    bool operator==(const AfterUndo&) const = default;
};

AfterUndo undoNewest(OrganizerJournalStore& store) {
    const auto undone = JournalledRun::undo(store.load().at(0), store);
    return {undone.outcome.restored, undone.outcome.folderAway(), store.load()};
}

} // namespace

// A folder renamed since its run is not one whose files were moved or deleted: the undo moves
// nothing, keeps the whole run, and finishes once the folder has its name again.
TEST(JournalledRun, UndoWaitsForARenamedFolderToComeBack) {
    test::TempDir dir;
    const auto plan = inboxOf(dir, 3);
    OrganizerJournalStore store(dir / "journal.json");
    const auto run = JournalledRun::organize(plan, Clock::now(), store);
    ASSERT_TRUE(run.outcome.journal);
    const auto journals = store.load();

    fs::rename(dir / "inbox", dir / "renamed");
    const auto away = JournalledRun::undo(journals.at(0), store);
    EXPECT_EQ(away.outcome.restored, 0);
    EXPECT_EQ(away.outcome.folder, RunFolder::gone);
    EXPECT_EQ(away.outcome.failures.size(), 3u);
    for (const auto& failure : away.outcome.failures) EXPECT_EQ(failure.reason, FileOrganizer::kFolderAway);
    EXPECT_EQ(away.journalError, std::nullopt);
    EXPECT_EQ(store.load(), journals) << "every record kept";
    EXPECT_FALSE(fs::exists(dir / "inbox")) << "nothing made where the folder was";
    EXPECT_TRUE(fs::exists(dir / "renamed/Documents")) << "the files stay sorted where the folder is";

    fs::rename(dir / "renamed", dir / "inbox");
    EXPECT_EQ(undoNewest(store), (AfterUndo{3, false, {}}));
    EXPECT_EQ(inboxFiles(dir), 3);
    EXPECT_FALSE(fs::exists(dir / "inbox/Documents"));
}

// A run whose folder is gone for good is let go: its entry leaves the journal file and its files
// stay where it put them. Every other run stays listed, one another process wrote meanwhile too.
// A run whose folder is back by then stays, to be undone.
TEST(JournalledRun, ARunWaitingForItsFolderIsLetGoAndNoOtherWithIt) {
    test::TempDir dir;
    const auto plan = inboxOf(dir, 2);
    OrganizerJournalStore store(dir / "journal.json");
    ASSERT_TRUE(JournalledRun::organize(plan, Clock::now(), store).outcome.journal);
    const OrganizeJournal waiting = store.load().at(0);
    // The other process: its own store of the same file.
    dir.write("other/c.pdf", "c");
    OrganizerJournalStore theirs(dir / "journal.json");
    ASSERT_TRUE(JournalledRun::organize(FileOrganizer::plan(dir / "other", OrganizeGrouping::kind, 0, Clock::now() + 60),
                                        Clock::now(), theirs)
                    .outcome.journal);
    const OrganizeJournal other = theirs.load().at(0);

    // Its folder is there (back since the user was told): the run stays.
    EXPECT_EQ(JournalledRun::forget(waiting, store), (JournalledRun::Forgotten{.folderBack = true}));
    EXPECT_EQ(store.load(), (std::vector<OrganizeJournal>{other, waiting}));

    fs::rename(dir / "inbox", dir / "moved");
    EXPECT_EQ(FileOrganizer::runFolder(waiting), RunFolder::gone);
    fs::create_directory(dir / "inbox");
    ASSERT_EQ(FileOrganizer::runFolder(waiting), RunFolder::another);
    EXPECT_EQ(JournalledRun::forget(waiting, store), JournalledRun::Forgotten{});
    EXPECT_EQ(store.load(), std::vector<OrganizeJournal>{other});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "moved/Documents"), fs::directory_iterator()), 2)
        << "its files stay where it put them";
}

// A folder on a volume that was unmounted: the run's folder is the mount point itself (an empty
// folder of the disk below is there meanwhile) or a folder inside the volume (gone meanwhile).
// Either run keeps every record while the volume is away and is undone whole once it is back.
TEST(JournalledRun, UndoWaitsForAnUnmountedVolumeToComeBack) {
    test::TempDir dir;
    const std::string disk = dir.mkdir("disk");
    const std::string volume = dir.mkdir("volume");
    const int status = test::withPrivateMounts([&] {
        auto mount = [&] { return ::mount(disk.c_str(), volume.c_str(), nullptr, MS_BIND, nullptr) == 0; };
        if (!mount()) return 10;
        int step = 10;
        for (const std::string& root : {volume, volume + "/inbox"}) {
            step += 10;
            fs::create_directories(root);
            for (const char* name : {"a.pdf", "b.png", "c.mp3"}) std::ofstream(root + "/" + name) << name;
            OrganizerJournalStore store(dir / "journal.json");
            const auto run =
                JournalledRun::organize(FileOrganizer::plan(root, OrganizeGrouping::kind, 0, Clock::now() + 60), Clock::now(), store);
            if (!run.outcome.journal || run.outcome.journal->moves.size() != 3) return step + 1;
            const auto journals = store.load();

            if (::umount(volume.c_str()) != 0) return step + 2;
            if (undoNewest(store) != AfterUndo{0, true, journals}) return step + 3;
            if (fs::directory_iterator(volume) != fs::directory_iterator()) return step + 4; // the mount point stays empty

            if (!mount()) return step + 5;
            if (undoNewest(store) != AfterUndo{3, false, {}}) return step + 6;
            for (const char* name : {"a.pdf", "b.png", "c.mp3"})
                if (!fs::is_regular_file(root + "/" + name)) return step + 7;
            if (fs::exists(root + "/Documents")) return step + 8;
        }
        return 0;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

// Two sticks of one make and label are mounted in turn at the same place, through FUSE: while the
// other stick is in, the run's folder is another folder, whose files stay as they are, and the run
// stays journalled until its own stick is back. Known by the serial their source gives (fusefat
// names none, so FAT through it is left out).
TEST(JournalledRun, AnotherStickAtTheSamePlaceIsAnotherFolder) {
    test::TempDir dir;
    std::string skipped;
    const std::string stick = dir.mkdir("media/STICK");
    const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& mine) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        const std::string other = dir.mkdir(std::string("other-") + test::nameOf(kind));
        test::FuseMount second(kind, other + ".img", other);
        if (!second.mounted()) return 10;
        // Each stick in the same slot: the same path, the same kind of file system.
        auto plugIn = [&](const std::string& volume) {
            ::umount(stick.c_str());
            return ::mount(volume.c_str(), stick.c_str(), nullptr, MS_BIND, nullptr) == 0;
        };
        for (const auto& volume : {mine, other}) {
            fs::create_directories(volume + "/inbox/Documents");
            std::ofstream(volume + "/inbox/" + (volume == mine ? "a.pdf" : "Documents/a.pdf")) << volume;
        }
        OrganizerJournalStore store(dir / "journal.json");
        if (!plugIn(mine)) return 11;
        const auto plan = FileOrganizer::plan(stick + "/inbox", OrganizeGrouping::kind, 0, Clock::now() + 60);
        const auto run = JournalledRun::organize(plan, Clock::now(), store);
        check(run.outcome.journal && run.outcome.failures.empty(), "organized");
        const auto journals = store.load();

        if (!plugIn(other)) return 12;
        const auto elsewhere = JournalledRun::undo(journals.at(0), store);
        check(elsewhere.outcome.folder == RunFolder::another && elsewhere.outcome.restored == 0, "another folder");
        check(FileRead::file(other + "/inbox/Documents/a.pdf") == other && !fs::exists(other + "/inbox/a.pdf"),
              "the other stick's file stays where it is");
        check(store.load() == journals, "the run stays journalled");

        if (!plugIn(mine)) return 13;
        const auto back = JournalledRun::undo(store.load().at(0), store);
        check(back.outcome.restored == 1 && back.outcome.failures.empty(), "undone on its own stick");
        check(FileRead::file(mine + "/inbox/a.pdf") == mine && store.load().empty(), "its file back, its run done");
        ::umount(stick.c_str());
        return check.status();
    }, skipped, {test::FuseVolume::exfat, test::FuseVolume::ntfs});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

namespace {

// `names` written in `dir/inbox`, organized through the store; the journal as the file has it.
OrganizeJournal organized(const test::TempDir& dir, OrganizerJournalStore& store, const std::vector<std::string>& names) {
    for (const auto& name : names) dir.write("inbox/" + name, name);
    const auto plan = FileOrganizer::plan(dir / "inbox", OrganizeGrouping::kind, 0, Clock::now() + 60);
    EXPECT_EQ(plan.moves.size(), names.size());
    EXPECT_TRUE(JournalledRun::organize(plan, Clock::now(), store).outcome.journal);
    return store.load().at(0);
}

} // namespace

// An undo killed after moving every file back, before its journal was rewritten (the worst
// moment), then one file put back in its category folder as if the kill had come sooner, and one
// moved away and replaced at its origin by another file of its name: the next undo counts the
// files already at their origin, the ones the run moved, apart from the one it moves back itself,
// and tells only the file that changed, whose record stays until the run is forgotten.
TEST(JournalledRun, AnUndoKilledPartWayIsFinishedByTheNext) {
    test::TempDir dir;
    OrganizerJournalStore store(dir / "journal.json");
    const auto journal = organized(dir, store, {"a.pdf", "b.png", "c.mp3", "d.pdf", "e.png"});

    const int killed = test::inChild([&] {
        JournalledRun::undo(journal, store, Env::current(), [](int) {
            ::raise(SIGKILL);
            return 0;
        });
        return 0;
    });
    ASSERT_EQ(killed, 91) << "killed by its signal";
    ASSERT_EQ(store.load(), std::vector<OrganizeJournal>{journal}) << "the killed undo changed no record";
    ASSERT_EQ(inboxFiles(dir), 5);
    fs::rename(dir / "inbox/e.png", dir / "inbox/Images/e.png");
    // Moved away, not deleted, so the new file can't take its inode number.
    fs::rename(dir / "inbox/d.pdf", dir / "d.pdf");
    dir.write("inbox/d.pdf", "another d");

    const auto again = JournalledRun::undo(journal, store);
    EXPECT_EQ(again.outcome.restored, 1);
    EXPECT_EQ(again.outcome.alreadyBack, 3);
    EXPECT_EQ(again.outcome.failures,
              (std::vector<OrganizerFailure>{{.name = "d.pdf", .reason = std::string(FileOrganizer::kMovedSince)}}));
    OrganizeJournal rest = journal;
    rest.moves = {journal.moves[3]};
    rest.partlyUndone = true;
    EXPECT_EQ(store.load(), std::vector<OrganizeJournal>{rest}) << "d.pdf's record stays until the run is forgotten";
    // Its folder is there, but the run is one an undo left a file of: the user may let it go.
    EXPECT_EQ(JournalledRun::forget(rest, store), JournalledRun::Forgotten{});
    EXPECT_TRUE(store.load().empty());
    EXPECT_EQ(FileRead::file(dir / "d.pdf"), "d.pdf") << "its file stays where it is";
    for (const char* name : {"a.pdf", "b.png", "c.mp3", "e.png"})
        EXPECT_EQ(FileRead::file(dir / ("inbox/" + std::string(name))), name);
    EXPECT_EQ(FileRead::file(dir / "inbox/d.pdf"), "another d");
}

// An undo drops its records only once the organized folder's disk has the moves back: the folder,
// then each folder the files left, are synced while the journal still lists the whole run. A disk
// that can't (a volume failing) leaves the journal whole, and the next undo finds the files that
// made it back.
TEST(JournalledRun, RecordsAreDroppedOnlyOnceTheDiskHasTheMovesBack) {
    test::TempDir dir;
    OrganizerJournalStore store(dir / "journal.json");
    const std::vector<std::string> names{"a.pdf", "b.png", "c.mp3"};
    const std::string inbox = fs::canonical(dir.mkdir("inbox")).string();
    // Each sync: the folder synced, and whether the journal still listed the run by then.
    std::vector<std::pair<std::string, bool>> syncs;
    auto observed = [&](const OrganizeJournal& journal, int answer) {
        return [&, journal, answer](int fd) {
            syncs.emplace_back(FileRead::link("/proc/self/fd/" + std::to_string(fd)).value_or("?"),
                               store.load() == std::vector<OrganizeJournal>{journal});
            return answer;
        };
    };

    auto journal = organized(dir, store, names);
    auto undone = JournalledRun::undo(journal, store, Env::current(), observed(journal, 0));
    EXPECT_EQ(undone.outcome.restored, 3);
    EXPECT_EQ(syncs, (std::vector<std::pair<std::string, bool>>{
                         {inbox, true}, {inbox + "/Audio", true}, {inbox + "/Documents", true}, {inbox + "/Images", true}}));
    EXPECT_TRUE(store.load().empty());

    syncs.clear();
    journal = organized(dir, store, names);
    undone = JournalledRun::undo(journal, store, Env::current(), observed(journal, EIO));
    EXPECT_EQ(undone.outcome.restored, 3);
    EXPECT_EQ(undone.outcome.syncError, EIO);
    EXPECT_EQ(undone.journalError, std::nullopt) << "the journal itself is as it should be";
    EXPECT_EQ(syncs, (std::vector<std::pair<std::string, bool>>{{inbox, true}}));
    EXPECT_EQ(store.load(), std::vector<OrganizeJournal>{journal}) << "every record kept";
    EXPECT_EQ(inboxFiles(dir), 3);

    undone = JournalledRun::undo(store.load().at(0), store);
    EXPECT_EQ(undone.outcome.restored, 0);
    EXPECT_EQ(undone.outcome.alreadyBack, 3);
    EXPECT_TRUE(undone.outcome.failures.empty());
    EXPECT_EQ(undone.journalError, std::nullopt);
    EXPECT_TRUE(store.load().empty());
}

namespace {

// ext4's own ioctl, as a stick pulled out: the volume stops at once, its log not written out.
constexpr unsigned long kExt4Shutdown = _IOR('X', 125, uint32_t);
constexpr uint32_t kNoLogFlush = 0x2;

} // namespace

// A real volume that stops right after an undo moved its files back, before its log reached the
// disk: mounted again, it has lost those moves. Every file still lies at its origin or where a
// record of the journal leads, and the next undo brings every one back.
TEST(JournalledRun, AnUndoOnAVolumeThatStopsLeavesNoFileWithoutItsRecord) {
    test::TempDir dir;
    const std::string image = dir / "volume.img";
    const std::string volume = dir.mkdir("volume");
    const std::string path = "PATH=/usr/sbin:/sbin:/usr/bin:/bin ";
    if (std::system((path + "mkfs.ext4 -q -F " + image + " 32M >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "mkfs.ext4 can't make a volume here (e2fsprogs missing)";
    constexpr int kFiles = 300;
    const int status = test::withPrivateMounts([&] {
        // A long commit interval, so nothing but the undo's own sync would write its moves out.
        auto mount = [&] {
            return std::system((path + "mount -o loop,commit=600 " + image + " " + volume + " 2>/dev/null").c_str()) == 0;
        };
        if (!mount()) return 10;
        const std::string root = volume + "/inbox";
        fs::create_directories(root);
        for (int i = 0; i < kFiles; ++i) std::ofstream(root + "/" + std::to_string(i) + (i % 2 ? ".pdf" : ".png")) << i;
        OrganizerJournalStore store(dir / "journal.json");
        const auto plan = FileOrganizer::plan(root, OrganizeGrouping::kind, 0, Clock::now() + 60);
        if (!JournalledRun::organize(plan, Clock::now(), store).outcome.journal) return 11;
        ::sync();

        const auto undone = JournalledRun::undo(store.load().at(0), store, Env::current(), [](int fd) {
            uint32_t flags = kNoLogFlush;
            if (::ioctl(fd, kExt4Shutdown, &flags) != 0) return errno;
            return FileOrganizer::syncFolder(fd);
        });
        if (undone.outcome.restored != kFiles) return 12;
        if (undone.outcome.syncError == 0) return 13;
        if (::umount(volume.c_str()) != 0 || !mount()) return 14;

        std::set<std::string> recorded;
        for (const auto& journal : store.load())
            for (const auto& move : journal.moves) recorded.insert(move.destination);
        int unrecorded = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().parent_path() != root && !recorded.contains(entry.path()))
                ++unrecorded;
        if (unrecorded > 0) {
            std::fprintf(stderr, "%d files in category folders without a record\n", unrecorded);
            return 15;
        }
        const auto again = JournalledRun::undo(store.load().at(0), store);
        if (again.outcome.restored != kFiles || !again.outcome.failures.empty() || !store.load().empty()) return 16;
        int atOrigin = 0;
        for (const auto& entry : fs::directory_iterator(root)) atOrigin += entry.is_regular_file();
        return atOrigin == kFiles && ::umount(volume.c_str()) == 0 ? 0 : 17;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    if (status == 10) GTEST_SKIP() << "no loop device can be mounted here";
    EXPECT_EQ(status, 0);
}

namespace {

// Every item below a folder: a file as its content, a folder as "/".
std::map<std::string, std::string> contents(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        out[fs::relative(entry.path(), root)] = entry.is_directory() ? "/" : FileRead::file(entry.path()).value_or("?");
    return out;
}

// `count` documents and pictures in `folder` on a volume, dated long ago (with both times: these
// drivers ignore a time left as it is); the plan that moves them.
OrganizePlan oldFilesIn(const std::string& folder, int count) {
    fs::create_directories(folder);
    const timespec longAgo[2]{{.tv_sec = 1'700'000'000}, {.tv_sec = 1'700'000'000}};
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/f" + std::to_string(100 + i) + (i % 2 ? ".png" : ".pdf");
        std::ofstream(path) << "file " << i;
        ::utimensat(AT_FDCWD, path.c_str(), longAgo, 0);
    }
    return FileOrganizer::plan(folder, OrganizeGrouping::kind, 30, Clock::now());
}

std::string failuresOf(const UndoOutcome& outcome) {
    std::string out;
    for (const auto& failure : outcome.failures) out += " " + failure.name + " (" + failure.reason + ")";
    return out;
}

} // namespace

// An exFAT stick pulled out (its FUSE connection aborted) while a run moves its files, at the
// moment between a destination's claim and the rename onto it, then plugged in again: the volume
// numbers its files afresh, and the journal still knows the folder as it was before the first
// move. The undo brings back every file the run moved, clears the claim left in a category folder
// by the move cut short (an empty file like any other: the journal tells it, by the file still at
// its origin), and leaves nothing journalled. The same where the claims are made by an exclusive
// create, the volume refusing mknod.
TEST(JournalledRun, ARunCutShortByAPulledStickIsUndoneOnceItIsBack) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& volume,
                                                          test::FuseMount& mount) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        for (const bool mknodRefused : {false, true}) {
            const std::string label = mknodRefused ? "no mknod: " : "";
            if (mknodRefused) check(test::refuseMknod(), "mknod refused");
            constexpr int kFiles = 24, kPulledAt = 12;
            const std::string inbox = volume + (mknodRefused ? "/inbox2" : "/inbox");
            const auto plan = oldFilesIn(inbox, kFiles);
            fs::create_directories(volume + "/aside/deeper");
            const auto before = contents(inbox);
            OrganizerJournalStore store(dir / (std::string(test::nameOf(kind)) + (mknodRefused ? "2" : "") + ".json"));
            JournalledRun::Organized run;
            std::string claimed;
            {
                int claims = 0;
                test::AtRemovalMoments pulled([&](TreeRemoval::Moment moment, int, const char* name) {
                    if (moment != TreeRemoval::Moment::claimed || ++claims != kPulledAt) return;
                    claimed = name;
                    check(mount.abortConnection(), label + "the connection aborted");
                });
                run = JournalledRun::organize(plan, Clock::now(), store);
            }
            check(run.outcome.journal && run.outcome.journal->moves.size() == kPulledAt - 1,
                  label + "files moved until it was pulled");
            // The kernel may still answer looks from what it knew for a while: a move after it is then
            // tried and fails as the one cut short did, not known to have happened. Once the kernel
            // has let go of what it knew, a move fails at its first look and is known not to have
            // happened. Which one a move meets depends on the clock; both are sound.
            const size_t notKnown = run.outcome.unsure.size();
            check(notKnown >= 1 && notKnown <= kFiles - kPulledAt + 1 &&
                      run.outcome.failures.size() == static_cast<size_t>(kFiles - kPulledAt + 1),
                  label + "the move cut short is not known to have happened, and every move after it failed (unsure " +
                      std::to_string(notKnown) + ", failed " + std::to_string(run.outcome.failures.size()) + ")");
            check(!run.journalError, label + "the run journalled");

            if (!mount.remount()) {
                check(false, label + "mounted again");
                return check.status();
            }
            // What the driver reads first takes the numbers the run's folder and files had.
            for (const auto& entry : fs::recursive_directory_iterator(volume + "/aside")) (void)entry.path();
            const auto journals = store.load();
            check(journals.size() == 1 && journals[0].pending && journals[0].moves.size() == kPulledAt - 1 + notKnown &&
                      journals[0].movesMade() == kPulledAt - 1 && journals[0].rootIdentity &&
                      journals[0].rootIdentity->place && journals[0].rootIdentity->serial,
                  label + "the journal keeps the folder's place and serial, the moves made and those not known (" +
                      std::to_string(journals.size()) + " journals" +
                      (journals.empty() ? std::string()
                                        : ", " + std::to_string(journals[0].moves.size()) + " moves, " +
                                              std::to_string(journals[0].movesMade()) + " made") +
                      ")");
            const auto claim = contents(inbox);
            check(std::count_if(claim.begin(), claim.end(), [&](const auto& item) {
                      return item.first.ends_with("/" + claimed) && item.second.empty();
                  }) == 1,
                  label + "the claim, empty, stands at the destination of the move cut short");
            const auto undone = JournalledRun::undo(journals.at(0), store);
            check(undone.outcome.restored == kPulledAt - 1 && undone.outcome.failures.empty(),
                  label + "every file the run moved back, none named:" + failuresOf(undone.outcome));
            check(store.load().empty(), label + "nothing left journalled");
            check(contents(inbox) == before, label + "the folder as it was, without the claim");
        }
        return check.status();
    }, skipped, {test::FuseVolume::exfat});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// An undo on sshfs whose client is killed at the moment between claiming a file's original name
// and moving the file onto it: an empty claim stands at that name. Mounted again, the next undo
// knows the claim for the run's own, clears it and moves the file back; the files the first undo
// put back are told apart from the ones this one moves, and the run is done.
TEST(JournalledRun, AClaimLeftByAnUndoCutOffIsClearedByTheNext) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& volume,
                                                          test::FuseMount& mount) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        constexpr int kFiles = 6, kCutAt = 3;
        const std::string inbox = volume + "/inbox";
        const auto plan = oldFilesIn(inbox, kFiles);
        const auto before = contents(inbox);
        OrganizerJournalStore store(dir / "journal.json");
        const auto run = JournalledRun::organize(plan, Clock::now(), store);
        check(run.outcome.journal && run.outcome.failures.empty(), "organized");
        const auto journal = store.load().at(0);

        std::string claimed;
        {
            int claims = 0;
            test::AtRemovalMoments cut([&](TreeRemoval::Moment moment, int, const char* name) {
                if (moment != TreeRemoval::Moment::claimed || ++claims != kCutAt) return;
                claimed = name;
                mount.killDriver();
            });
            const auto first = JournalledRun::undo(journal, store);
            check(first.outcome.restored == kCutAt - 1, "files moved back until the client was killed");
        }
        const auto kept = store.load();
        check(kept.size() == 1 && kept[0].moves == journal.moves &&
                  std::any_of(kept[0].claims.begin(), kept[0].claims.end(),
                              [&](const Claim& claim) { return claim.path == inbox + "/" + claimed; }),
              "the run stays journalled whole, with the claim the undo was cut off at");
        if (!mount.remount()) {
            check(false, "mounted again");
            return check.status();
        }
        struct stat claim {};
        check(!claimed.empty() && ::stat((inbox + "/" + claimed).c_str(), &claim) == 0 && claim.st_size == 0,
              "an empty claim stands at the original name");

        const auto again = JournalledRun::undo(store.load().at(0), store);
        check(again.outcome.restored == kFiles - kCutAt + 1 && again.outcome.alreadyBack == kCutAt - 1 &&
                  again.outcome.failures.empty(),
              "the rest moved back, the files already back counted apart:" + failuresOf(again.outcome));
        check(store.load().empty(), "nothing left journalled");
        check(contents(inbox) == before, "every file at its origin with its content, the claim gone");
        return check.status();
    }, skipped, {test::FuseVolume::sshfs});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// A copy of an exFAT stick made before its run (its image copied whole: the same serial, label,
// names, sizes and times), one file of it moved into a category folder by hand, is plugged in at
// the stick's place after a run on the stick: a whole run, one cut short by pulling the stick out,
// and a whole run into category folders that were there before it. The copy only looks like the
// run's folder: its undo moves nothing there, says so, and keeps every record. The stick itself,
// plugged in again, has the run undone whole, a file put back by hand there counted as back.
TEST(JournalledRun, ACopyOfTheStickMadeBeforeItsRunKeepsEveryRecord) {
    struct Case {
        std::string label;
        bool cutShort = false;
        bool foldersThere = false; // the category folders are there before the run, on both sticks
    };
    test::TempDir dir;
    std::string skipped;
    const std::string stick = dir.mkdir("media/STICK");
    const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& mine,
                                                          test::FuseMount& mount) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        // Each stick in the same slot: the same path, the same kind of file system.
        auto plugIn = [&](const std::string& volume) {
            ::umount(stick.c_str());
            return ::mount(volume.c_str(), stick.c_str(), nullptr, MS_BIND, nullptr) == 0;
        };
        constexpr int kFiles = 20, kPulledAt = 8;
        for (const auto& c : std::vector<Case>{{.label = "whole"},
                                               {.label = "cut short", .cutShort = true},
                                               {.label = "folders there", .foldersThere = true}}) {
            const std::string label = c.label + ": ";
            const std::string inbox = "/" + std::to_string(c.cutShort) + std::to_string(c.foldersThere);
            oldFilesIn(mine + inbox, kFiles);
            if (c.foldersThere)
                for (const char* folder : {"/Documents", "/Images"}) fs::create_directories(mine + inbox + folder);
            const auto before = contents(mine + inbox);
            const std::string copy = dir.mkdir("copy" + inbox);
            // Out of its slot, so that its driver writes everything out and ends before the copy.
            ::umount(stick.c_str());
            check(mount.copyImageTo(copy + ".img"), label + "the stick copied");
            test::FuseMount other(kind, copy + ".img", copy, false);
            if (!other.mounted() || !plugIn(mine)) {
                check(false, label + "both sticks mounted");
                return check.status();
            }
            fs::create_directories(copy + inbox + "/Documents");
            fs::rename(copy + inbox + "/f110.pdf", copy + inbox + "/Documents/f110.pdf");
            const auto onCopy = contents(copy + inbox);

            const std::string journalFile = dir / ("journal" + inbox.substr(1) + ".json");
            OrganizerJournalStore store(journalFile);
            {
                int claims = 0;
                test::AtRemovalMoments pulled([&](TreeRemoval::Moment moment, int, const char*) {
                    if (c.cutShort && moment == TreeRemoval::Moment::claimed && ++claims == kPulledAt)
                        check(mount.abortConnection(), label + "the stick pulled");
                });
                const auto plan = FileOrganizer::plan(stick + inbox, OrganizeGrouping::kind, 30, Clock::now());
                check(JournalledRun::organize(plan, Clock::now(), store).outcome.journal.has_value(), label + "organized");
            }
            if (c.cutShort) {
                // Out of its slot too, as its device is held there.
                ::umount(stick.c_str());
                if (!mount.remount()) {
                    check(false, label + "the stick mounted again");
                    return check.status();
                }
            }
            const auto journals = store.load();
            check(journals.size() == 1 && journals[0].pending == c.cutShort &&
                      journals[0].createdDirectories.empty() == c.foldersThere,
                  label + "the run journalled");
            if (journals.size() != 1) return check.status();

            if (!plugIn(copy)) return 20;
            check(FileOrganizer::runFolder(journals[0]) == RunFolder::lookAlike, label + "the copy only looks like it");
            const auto onTheCopy = JournalledRun::undo(journals[0], store);
            check(onTheCopy.outcome.folder == RunFolder::lookAlike && onTheCopy.outcome.restored == 0 &&
                      onTheCopy.outcome.alreadyBack == 0,
                  label + "nothing undone on the copy");
            if (!c.cutShort && !c.foldersThere) {
                const auto tool = test::runTool("quillmere-organize", dir.path(),
                                                {"undo", stick + inbox, "--journal", journalFile}, true);
                check(tool.status == 1 && tool.text.find("doesn't look like the folder the run organized") != std::string::npos,
                      label + "the tool says so: " + tool.text.substr(0, 200));
            }
            check(contents(copy + inbox) == onCopy, label + "the copy as it was");
            check(store.load() == journals, label + "every record kept");

            if (!plugIn(mine)) return 21;
            // Put back by hand before the undo.
            if (c.foldersThere) fs::rename(mine + inbox + "/Images/f103.png", mine + inbox + "/f103.png");
            check(FileOrganizer::runFolder(journals[0]) == RunFolder::here, label + "the stick is the run's");
            const auto onTheStick = JournalledRun::undo(store.load().at(0), store);
            check(onTheStick.outcome.restored == (c.cutShort ? kPulledAt - 1 : c.foldersThere ? kFiles - 1 : kFiles) &&
                      onTheStick.outcome.alreadyBack == (c.foldersThere ? 1 : 0) && onTheStick.outcome.failures.empty(),
                  label + "undone on the stick:" + failuresOf(onTheStick.outcome));
            check(store.load().empty(), label + "nothing left journalled");
            check(contents(mine + inbox) == before, label + "the stick's folder as it was");
        }
        ::umount(stick.c_str());
        return check.status();
    }, skipped, {test::FuseVolume::exfat});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

namespace {

// The steps of an empty file the user made at an origin after a run, in `volume`: the failed
// checks.
std::vector<std::string> anEmptyFileOfTheUsers(const std::string& volume, const std::string& journalFile) {
    std::vector<std::string> failed;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) failed.push_back(what);
    };
    const std::string inbox = volume + "/inbox";
    fs::create_directories(inbox);
    const timespec longAgo[2]{{.tv_sec = 1'700'000'000}, {.tv_sec = 1'700'000'000}};
    for (const char* name : {"a.pdf", "b.pdf", "notes.txt"}) {
        std::ofstream(inbox + "/" + name) << name;
        ::utimensat(AT_FDCWD, (inbox + "/" + name).c_str(), longAgo, 0);
    }
    OrganizerJournalStore store(journalFile);
    const auto plan = FileOrganizer::plan(inbox, OrganizeGrouping::kind, 30, Clock::now());
    check(JournalledRun::organize(plan, Clock::now(), store).outcome.failures.empty() && store.load().size() == 1,
          "organized");
    std::ofstream{inbox + "/notes.txt"};
    const std::vector<OrganizerFailure> nameInUse{{.name = "notes.txt", .reason = std::string(FileOrganizer::kNameInUse)}};

    const auto first = JournalledRun::undo(store.load().at(0), store);
    check(first.outcome.restored == 2 && first.outcome.failures == nameInUse, "the first undo restores 2");
    const auto left = store.load();
    check(left.size() == 1 && left[0].partlyUndone && left[0].moves.size() == 1 && left[0].claims.empty(),
          "the run stays listed for notes.txt, with no claim");
    const auto second = JournalledRun::undo(left.at(0), store);
    check(second.outcome.restored == 0 && second.outcome.failures == nameInUse, "the second undo refuses it too");
    check(contents(inbox) == std::map<std::string, std::string>{{"a.pdf", "a.pdf"},
                                                                {"b.pdf", "b.pdf"},
                                                                {"notes.txt", ""},
                                                                {"Documents", "/"},
                                                                {"Documents/notes.txt", "notes.txt"}},
          "the user's empty file stays, and the run's beside it");

    fs::remove(inbox + "/notes.txt");
    const auto third = JournalledRun::undo(store.load().at(0), store);
    check(third.outcome.restored == 1 && third.outcome.failures.empty() && store.load().empty(),
          "once the name is free, the run is undone");
    return failed;
}

} // namespace

// After a run, the user makes an empty file at a moved file's original name. Undo puts back the
// others and names that one; no undo after it ever takes the user's file for a claim of its own,
// on a disk whose rename can refuse to replace and on a stick through FUSE whose rename can't.
TEST(JournalledRun, AnEmptyFileTheUserMadeAtAnOriginOutlivesEveryUndo) {
    test::TempDir dir;
    for (const auto& failure : anEmptyFileOfTheUsers(dir.mkdir("disk"), dir / "disk.json")) ADD_FAILURE() << failure;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& volume) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        for (const auto& failure : anEmptyFileOfTheUsers(volume, dir / (std::string(test::nameOf(kind)) + ".json")))
            check(false, failure);
        return check.status();
    }, skipped);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// The program killed (a quit that could not wait for a slow stick) at the moment between a claim
// and the rename onto it, in a run and then in its undo, on a stick through FUSE: what the run
// noted as it went tells the moves it made, and the claim it was killed at, which the undo takes
// away. The undo killed the same way leaves its claim at an original name, which the next undo
// takes away before it moves that file back. Nothing stays but the folder as it was.
TEST(JournalledRun, AClaimLeftByAKilledRunOrUndoIsTakenAwayByTheNextUndo) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& volume) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        constexpr int kFiles = 10, kKilledAt = 6;
        const std::string inbox = volume + "/inbox";
        const auto plan = oldFilesIn(inbox, kFiles);
        const auto before = contents(inbox);
        const std::string journalFile = dir / (std::string(test::nameOf(kind)) + ".json");
        OrganizerJournalStore store(journalFile);
        // Killed at the claim of the `at`th move (a claim taken away is renamed under a hidden name
        // first, which is no move's).
        auto killedAt = [](int at, const std::function<void()>& work) {
            return test::inChild([&] {
                int claims = 0;
                test::AtRemovalMoments killed([&](TreeRemoval::Moment moment, int, const char* name) {
                    if (moment == TreeRemoval::Moment::claimed && name[0] != '.' && ++claims == at) ::raise(SIGKILL);
                });
                work();
                return 0;
            });
        };
        check(killedAt(kKilledAt, [&] { JournalledRun::organize(plan, Clock::now(), store); }) == 91, "the run killed");
        auto journals = store.load();
        check(journals.size() == 1 && journals[0].pending && journals[0].movesMade() == kKilledAt - 1 &&
                  journals[0].claims.size() == kKilledAt,
              "the journal knows the moves made and the claims");
        const auto stuck = contents(inbox);
        check(std::count_if(stuck.begin(), stuck.end(), [](const auto& item) { return item.second.empty(); }) == 1,
              "an empty claim stands in a category folder");
        if (journals.size() != 1) return check.status();

        // The undo killed at its third claim: two files back, a claim at the third one's origin.
        check(killedAt(3, [&] { JournalledRun::undo(journals[0], store); }) == 91, "the undo killed");
        journals = store.load();
        check(journals.size() == 1, "the run stays listed");
        if (journals.size() != 1) return check.status();
        const auto undone = JournalledRun::undo(journals[0], store);
        check(undone.outcome.restored == kKilledAt - 3 && undone.outcome.alreadyBack == 0 &&
                  undone.outcome.failures.empty(),
              "the rest moved back:" + failuresOf(undone.outcome));
        check(store.load().empty(), "nothing left listed");
        check(contents(inbox) == before, "the folder as it was, without a claim or a category folder");
        check(std::none_of(fs::directory_iterator(dir.path()), fs::directory_iterator(),
                           [](const fs::directory_entry& entry) { return entry.path().extension() == ".notes"; }),
              "no notes left beside the journal");
        return check.status();
    }, skipped);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// On an exFAT stick, after a run, the user puts one kind's files back by hand and deletes its
// emptied folder, and puts one file of another kind back too; the stick is plugged in again. What
// the run made is there in part, so it is the run's folder, tidied: the undo moves back what is
// still where the run put it and counts the rest as back. Where the user put everything back and
// deleted every folder, nothing the run made is there, as on a copy made before it: nothing moves,
// and the run stays listed until it is forgotten.
TEST(JournalledRun, AStickTheUserTidiedIsStillUndone) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& volume,
                                                          test::FuseMount& mount) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        constexpr int kFiles = 10;
        struct Case {
            std::string label;
            bool everything = false; // every file put back, every folder deleted
            RunFolder where = RunFolder::here;
            int restored = 0;
            int alreadyBack = 0;
        };
        for (const auto& c : std::vector<Case>{{.label = "one kind tidied", .restored = 4, .alreadyBack = 6},
                                               {.label = "all tidied", .everything = true, .where = RunFolder::lookAlike}}) {
            const std::string label = c.label + ": ";
            const std::string inbox = volume + "/" + std::to_string(c.everything);
            const auto plan = oldFilesIn(inbox, kFiles);
            const auto before = contents(inbox);
            OrganizerJournalStore store(dir / (std::string(test::nameOf(kind)) + std::to_string(c.everything) + ".json"));
            check(JournalledRun::organize(plan, Clock::now(), store).outcome.failures.empty(), label + "organized");
            for (int i = 0; i < kFiles; ++i) {
                const bool png = i % 2;
                const std::string name = "f" + std::to_string(100 + i) + (png ? ".png" : ".pdf");
                if (png || i == 0 || c.everything)
                    fs::rename(inbox + (png ? "/Images/" : "/Documents/") + name, inbox + "/" + name);
            }
            fs::remove(inbox + "/Images");
            if (c.everything) fs::remove(inbox + "/Documents");
            if (!mount.remount()) {
                check(false, label + "mounted again");
                return check.status();
            }
            const auto journals = store.load();
            if (journals.size() != 1) return 20;
            check(FileOrganizer::runFolder(journals[0]) == c.where, label + "judged as expected");
            const auto undone = JournalledRun::undo(journals[0], store);
            check(undone.outcome.folder == c.where && undone.outcome.restored == c.restored &&
                      undone.outcome.alreadyBack == c.alreadyBack && undone.outcome.failures.size() == (c.everything ? kFiles : 0),
                  label + "undone as far as it can be:" + failuresOf(undone.outcome));
            check(contents(inbox) == before, label + "the folder as it was");
            check(store.load().empty() != c.everything, label + "listed only where nothing moved");
        }
        return check.status();
    }, skipped, {test::FuseVolume::exfat});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}
