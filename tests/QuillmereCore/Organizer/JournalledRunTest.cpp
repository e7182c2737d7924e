#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "Organizer/FileOrganizer.h"
#include "Organizer/JournalledRun.h"
#include "support/Children.h"
#include "support/TempDir.h"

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
    const int status = test::inChild([&] {
        // A small file system of our own, seen by this child alone.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("journal", disk.c_str(), "tmpfs", 0, "size=12k") != 0)
            return 77;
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
    if (status == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(status, 0);
}
