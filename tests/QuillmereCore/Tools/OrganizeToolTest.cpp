/*
 * Runs the quillmere-organize program as a user would, each time as a new process with a temporary
 * folder as its home, and checks its exit status, its report and the files on disk. What one
 * command leaves for the next, such as the journal that undo works from, therefore has to pass
 * through the disk. The tests follow a run and its undo through odd names, a refused move, an
 * unwritable or damaged journal and protected folders. Most checks read the JSON report in `out`;
 * those on the wording meant for a person pass a final true to runTool and read `text`.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/UniqueFd.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

using namespace quillmere;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

test::ToolRun organize(const std::string& home, const std::vector<std::string>& arguments) {
    return test::runTool("quillmere-organize", home, arguments);
}

// A folder nothing may be taken out of, root included (immutable), or for an ordinary user one
// without write permission. False when the file system cannot do it.
bool lockFolder(const std::string& path, bool locked) {
    // Taking an entry out of a folder needs write permission on the folder itself. Root isn't held
    // back by permission bits, so for root the immutable flag has to do it.
    if (::geteuid() != 0) {
        fs::permissions(path, locked ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        return true;
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    // FS_IOC_SETFLAGS replaces the whole set, so the flags read before are kept and only this one
    // changes.
    flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

} // namespace

TEST(OrganizeTool, ANameThatIsNotUtf8IsOrganizedAndUndoneAndARefusedUndoIsKept) {
    test::TempDir dir;
    // Resolves symbolic links in the temporary path, so that paths built from it can be compared
    // with those the tool reports.
    const std::string home = fs::canonical(dir.path()).string();
    const std::string folder = home + "/inbox";
    const std::string journal = home + "/journal.json";
    // The bytes FF and FE occur nowhere in valid UTF-8, so this name can't be put into JSON as it
    // is.
    const std::string odd = "\xFF\xFE picture.png";
    dir.write("inbox/" + odd, "pixels");
    dir.write("inbox/letter.pdf", "words");

    const auto plan = organize(home, {"plan", folder, "--min-age", "0"});
    ASSERT_EQ(plan.status, 0);
    ASSERT_EQ(plan.out["plan"]["moves"].size(), 2u);

    // Forced: a folder under /tmp is refused as a system folder.
    const auto run = organize(home, {"run", folder, "--min-age", "0", "--journal", journal, "--force"});
    ASSERT_EQ(run.status, 0) << run.out.dump();
    EXPECT_EQ(FileRead::file(folder + "/Images/" + odd), "pixels");
    const auto journals = organize(home, {"journals", "--journal", journal});
    ASSERT_EQ(journals.status, 0);
    ASSERT_EQ(journals.out["journals"].size(), 1u);

    // The system refuses to give the picture back: its record stays for another try.
    if (!lockFolder(folder + "/Images", true)) GTEST_SKIP() << "this file system cannot lock a folder";
    const auto refused = organize(home, {"undo", folder, "--journal", journal});
    // Unlocked before the first check on the result: a failing ASSERT leaves the test at once, and
    // a folder still locked couldn't be cleaned up.
    lockFolder(folder + "/Images", false);
    EXPECT_EQ(refused.status, 1) << refused.out.dump();
    // One file is refused and the other still goes back, so undo must not stop at the first
    // failure.
    EXPECT_EQ(refused.out["undo"]["restored"], 1);
    ASSERT_EQ(refused.out["undo"]["retry"].size(), 1u);
    EXPECT_EQ(FileRead::file(folder + "/letter.pdf"), "words");
    const auto kept = organize(home, {"journals", "--journal", journal});
    ASSERT_EQ(kept.out["journals"].size(), 1u);
    ASSERT_EQ(kept.out["journals"][0]["moves"].size(), 1u);
    // Each of the two bad bytes is shown as one U+FFFD. That text no longer tells which bytes
    // stood there, so the retry below can't restore the name from it alone.
    EXPECT_EQ(kept.out["journals"][0]["moves"][0]["source"], folder + "/\uFFFD\uFFFD picture.png");

    const auto retried = organize(home, {"undo", folder, "--journal", journal});
    EXPECT_EQ(retried.status, 0) << retried.out.dump();
    EXPECT_EQ(FileRead::file(folder + "/" + odd), "pixels") << "back under its own bytes";
    // The folder the run made goes too once undo has emptied it.
    EXPECT_FALSE(fs::exists(folder + "/Images"));
    EXPECT_TRUE(organize(home, {"journals", "--journal", journal}).out["journals"].empty());
}

// Failures the user must see: a folder that is not there, and a journal that cannot be written.
TEST(OrganizeTool, AMissingFolderOrAnUnwritableJournalIsSaid) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    for (const char* command : {"plan", "run"}) {
        const auto missing = test::runTool("quillmere-organize", home, {command, home + "/gone"}, true);
        EXPECT_EQ(missing.status, 1) << command;
        EXPECT_EQ(missing.text, "quillmere-organize: " + home + "/gone: No such file or directory\n") << command;
    }

    dir.write("inbox/letter.pdf", "words");
    // The journal's parent is a regular file, so creating it fails with "Not a directory" for root
    // as well, where taking away write permission would not stop root.
    const std::string journal = dir.write("file", "") + "/journal.json";
    const std::vector<std::string> run{"run", home + "/inbox", "--min-age", "0", "--journal", journal, "--force"};
    const auto refused = organize(home, run);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out["journalError"].get<std::string>().starts_with("Nothing was moved"))
        << refused.out.dump();
    // The file is still in its place, which shows that the journal is tried before the first move.
    EXPECT_EQ(FileRead::file(home + "/inbox/letter.pdf"), "words");
    // The same command can be repeated for its wording because the refused run changed nothing.
    const auto told = test::runTool("quillmere-organize", home, run, true);
    EXPECT_TRUE(told.text.starts_with("quillmere-organize: Nothing was moved: the journal that lets this run be "
                                      "undone could not be written (~/file/journal.json: Not a directory)."))
        << told.text;
}

// Where the storage rules protect, nothing is organized, --force or not, and the reason is said.
TEST(OrganizeTool, AProtectedFolderIsRefusedEvenWithForce) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    // Each file holds its own name, which is what the check on key4.db at the end compares with.
    for (const char* name : {"places.sqlite", "logins.json", "key4.db", "prefs.js"})
        dir.write(std::string(".mozilla/firefox/abc.default/") + name, name);
    dir.write(".aws/credentials.json", "secret");
    dir.write(".var/app/org.gimp.GIMP/config/gimprc.xml", "settings");
    dir.write(".local/share/Trash/files/old.pdf", "trashed");
    const std::string kNeeded = "Linux or another app needs this location.";
    struct Case { std::string folder, reason; };
    for (const auto& c : std::vector<Case>{{home + "/.mozilla/firefox/abc.default", kNeeded},
                                           {home + "/.aws", kNeeded},
                                           {home + "/.var/app/org.gimp.GIMP/config", kNeeded},
                                           {home + "/.local/share/Trash/files", "The Trash needs this location."}}) {
        const auto plan = organize(home, {"plan", c.folder, "--min-age", "0"});
        // A plan that is refused still succeeds, with the reason in its report and no moves; only
        // run turns the refusal into exit status 2.
        EXPECT_EQ(plan.status, 0) << c.folder;
        EXPECT_EQ(plan.out["refusal"], c.reason) << c.folder;
        EXPECT_EQ(plan.out["plan"]["refused"], c.reason) << c.folder;
        EXPECT_TRUE(plan.out["plan"]["moves"].empty()) << c.folder;
        const auto run = test::runTool("quillmere-organize", home, {"run", c.folder, "--min-age", "0", "--force"}, true);
        EXPECT_EQ(run.status, 2) << c.folder;
        EXPECT_TRUE(run.text.starts_with("quillmere-organize: Can't organize " + c.folder + ": " + c.reason + "\n"))
            << run.text;
    }
    EXPECT_EQ(FileRead::file(home + "/.mozilla/firefox/abc.default/key4.db"), "key4.db");
    EXPECT_EQ(FileRead::file(home + "/.local/share/Trash/files/old.pdf"), "trashed");
    EXPECT_FALSE(fs::exists(home + "/.mozilla/firefox/abc.default/Data"));
    // The runs above name no journal, so the default place under the home folder is the one that
    // must stay empty.
    EXPECT_FALSE(fs::exists(home + "/.local/share/Quillmere/organizer-journal.json"));
}

// 100 KB of random bytes over the journal: undo says the journal is damaged and where its bytes
// were kept, not that there was no run; the next run keeps that copy and starts a fresh journal.
TEST(OrganizeTool, ADamagedJournalIsToldNotTakenForNoRun) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    const std::string journal = home + "/.local/share/Quillmere/organizer-journal.json";
    dir.write("inbox/letter.pdf", "words");
    dir.write("other/photo.png", "pixels");
    ASSERT_EQ(organize(home, {"run", home + "/inbox", "--min-age", "0", "--force"}).status, 0);
    std::string noise(100 * 1024, '\0');
    // The fixed seed writes the same 102,400 bytes each time, and they are kept in `noise` to
    // compare with the copy later.
    std::mt19937 random(6);
    for (char& byte : noise) byte = static_cast<char>(random());
    dir.write(".local/share/Quillmere/organizer-journal.json", noise);

    const auto undo = test::runTool("quillmere-organize", home, {"undo", home + "/inbox"}, true);
    EXPECT_EQ(undo.status, 1);
    // Lists the folder anew on each call, so that the later check would notice a second copy.
    const auto copies = [&] {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(home + "/.local/share/Quillmere"))
            if (entry.path().filename().string().starts_with("organizer-journal.damaged-")) out.push_back(entry.path());
        return out;
    };
    // Must hold before front() is used, which needs a non-empty vector.
    ASSERT_EQ(copies().size(), 1u);
    const std::string copy = copies().front();
    EXPECT_TRUE(undo.text.starts_with("quillmere-organize: The journal of organize runs is damaged and can't be read; "
                                      "a copy of it was kept at " + copy + ". The runs that can't be read from it "
                                      "can't be undone; their files stay where they are.\n"))
        << undo.text;
    // With its record unreadable, undo leaves the file in the folder the run had put it in.
    EXPECT_EQ(FileRead::file(home + "/inbox/Documents/letter.pdf"), "words");
    EXPECT_EQ(organize(home, {"undo", home + "/inbox"}).out["journalSetAside"], copy) << "asked again, the same copy";

    const auto next = organize(home, {"run", home + "/other", "--min-age", "0", "--force"});
    EXPECT_EQ(next.status, 0) << next.out.dump();
    EXPECT_EQ(next.out["journalSetAside"], copy);
    // Still the one copy after two undos and a new run: the damage is set aside once, and the
    // later commands point to that copy.
    EXPECT_EQ(copies(), std::vector<std::string>{copy});
    EXPECT_EQ(FileRead::file(copy, 1 << 20), noise);
    // The fresh journal holds only the run on `other`, which can be undone as usual.
    EXPECT_EQ(organize(home, {"journals"}).out["journals"].size(), 1u);
    EXPECT_EQ(organize(home, {"undo", home + "/other"}).status, 0);
    EXPECT_EQ(FileRead::file(home + "/other/photo.png"), "pixels");
    // The record of the `inbox` run went with the damaged journal. Now that the journal is
    // readable again, undo gives the plain answer for a folder without a run.
    EXPECT_EQ(organize(home, {"undo", home + "/inbox"}).out["error"], "No journaled run of this folder.");
}
