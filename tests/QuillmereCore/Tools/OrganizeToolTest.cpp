#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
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
    if (::geteuid() != 0) {
        fs::permissions(path, locked ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        return true;
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

} // namespace

TEST(OrganizeTool, ANameThatIsNotUtf8IsOrganizedAndUndoneAndARefusedUndoIsKept) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    const std::string folder = home + "/inbox";
    const std::string journal = home + "/journal.json";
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
    lockFolder(folder + "/Images", false);
    EXPECT_EQ(refused.status, 1) << refused.out.dump();
    EXPECT_EQ(refused.out["undo"]["restored"], 1);
    ASSERT_EQ(refused.out["undo"]["retry"].size(), 1u);
    EXPECT_EQ(FileRead::file(folder + "/letter.pdf"), "words");
    const auto kept = organize(home, {"journals", "--journal", journal});
    ASSERT_EQ(kept.out["journals"].size(), 1u);
    ASSERT_EQ(kept.out["journals"][0]["moves"].size(), 1u);
    EXPECT_EQ(kept.out["journals"][0]["moves"][0]["source"], folder + "/\uFFFD\uFFFD picture.png");

    const auto retried = organize(home, {"undo", folder, "--journal", journal});
    EXPECT_EQ(retried.status, 0) << retried.out.dump();
    EXPECT_EQ(FileRead::file(folder + "/" + odd), "pixels") << "back under its own bytes";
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
    const std::string journal = dir.write("file", "") + "/journal.json";
    const std::vector<std::string> run{"run", home + "/inbox", "--min-age", "0", "--journal", journal, "--force"};
    const auto refused = organize(home, run);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out["journalError"].get<std::string>().starts_with("Nothing was moved"))
        << refused.out.dump();
    EXPECT_EQ(FileRead::file(home + "/inbox/letter.pdf"), "words");
    const auto told = test::runTool("quillmere-organize", home, run, true);
    EXPECT_TRUE(told.text.starts_with("quillmere-organize: Nothing was moved: the journal that lets this run be "
                                      "undone could not be written (" + journal + " could not be written: Not a "
                                      "directory)."))
        << told.text;
}
