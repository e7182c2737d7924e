/*
 * Checks that a rename between two open folders either moves the entry whole or returns an errno
 * value and leaves both sides as they were. Folders are passed as descriptors with names relative
 * to them. The cases run on an ordinary temporary folder, across two file systems, and on volumes
 * mounted through FUSE, where the result of each check is collected into a status that the test
 * compares with 0 afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/UniqueFd.h"
#include "support/FuseVolumes.h"
#include "support/RefusedCalls.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// The returned object owns the descriptor. O_DIRECTORY makes the open fail if the path is not a
// folder.
UniqueFd openFolder(const std::string& path) { return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

// A set makes the comparison independent of the order in which the file system lists its entries;
// the dot entries are not listed.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

} // namespace

// Both forms: the kernel's no-replace rename and the link-and-unlink fallback.
TEST(SafeRename, MovesButNeverReplaces) {
    using Move = int (*)(int, const char*, int, const char*);
    // Each form gets a fresh folder, because a successful move uses up its source file.
    for (Move move : {&SafeRename::move, &SafeRename::moveByLink}) {
        test::TempDir dir;
        dir.write("a.txt", "a");
        dir.write("b.txt", "b");
        dir.write("to/taken.txt", "theirs");
        auto from = openFolder(dir.path()), to = openFolder(dir / "to");
        // After the refusal both files are read back, since an error code alone would not show
        // that neither was touched.
        EXPECT_EQ(move(from.get(), "a.txt", to.get(), "taken.txt"), EEXIST);
        EXPECT_EQ(FileRead::file(dir / "to/taken.txt"), "theirs");
        EXPECT_EQ(FileRead::file(dir / "a.txt"), "a");

        EXPECT_EQ(move(from.get(), "b.txt", to.get(), "b.txt"), 0);
        EXPECT_EQ(FileRead::file(dir / "to/b.txt"), "b");
        // A missing file reads as an empty optional, so this shows that the old name is gone. That
        // matters for the link form, where both names exist for a moment.
        EXPECT_FALSE(FileRead::file(dir / "b.txt"));
        EXPECT_EQ(move(from.get(), "gone.txt", to.get(), "gone.txt"), ENOENT);
    }
}

TEST(SafeRename, LinkFallbackTakesRegularFilesOnly) {
    test::TempDir dir;
    dir.mkdir("folder");
    // The target is relative, so it is resolved from the folder that holds the link.
    std::filesystem::create_symlink("folder", dir / "link");
    auto fd = openFolder(dir.path());
    EXPECT_EQ(SafeRename::moveByLink(fd.get(), "folder", fd.get(), "moved"), EINVAL);
    EXPECT_EQ(SafeRename::moveByLink(fd.get(), "link", fd.get(), "moved"), EINVAL);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    // This check follows links, and a link renamed within the same folder would still lead to the
    // folder, so a wrongly moved link would show here as well.
    EXPECT_FALSE(std::filesystem::exists(dir / "moved"));
}

TEST(SafeRename, AcrossFileSystemsFails) {
    test::TempDir dir;
    dir.write("a.txt", "a");
    // mkdtemp writes the chosen name over the six X characters, so the string has to be writable
    // and holds the real path afterwards.
    std::string pattern = "/dev/shm/quillmere-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) GTEST_SKIP() << "no /dev/shm";
    struct stat here {}, there {};
    ::stat(dir.path().c_str(), &here);
    ::stat(pattern.c_str(), &there);
    // Equal device numbers mean one file system, where the rename would simply succeed and EXDEV
    // could not be provoked.
    if (here.st_dev == there.st_dev) {
        ::rmdir(pattern.c_str());
        GTEST_SKIP() << "/dev/shm and the temporary folder share a file system";
    }
    auto from = openFolder(dir.path()), to = openFolder(pattern);
    // The result is kept and checked only after the clean-up, so the shared memory folder is
    // removed whatever the outcome. The unlink clears a file that a wrong success would have left,
    // without which rmdir would fail.
    int result = SafeRename::move(from.get(), "a.txt", to.get(), "a.txt");
    ::unlinkat(to.get(), "a.txt", 0);
    ::rmdir(pattern.c_str());
    EXPECT_EQ(result, EXDEV);
    EXPECT_EQ(FileRead::file(dir / "a.txt"), "a");
}

// A FAT-family volume through FUSE has neither the kernel's no-replace rename nor hard links: files
// and folders still move, onto a name only while it is free (FAT names ignore case), and a
// failure leaves no claim behind. fusefat empties a folder it renames onto another: such a move
// is refused, its content kept. The same where the volume refuses mknod (a FUSE daemon that only
// knows an exclusive create): a file's claim is made by that create.
TEST(SafeRename, MovesOnFatVolumesThroughFuseWithoutReplacing) {
    namespace fs = std::filesystem;
    for (const bool mknodRefused : {false, true}) {
        test::TempDir dir;
        std::string skipped;
        const auto runs = test::onFuseVolumes(dir.path(), [&](test::FuseVolume kind, const std::string& volume) {
            test::ChildChecks check{.label = std::string(test::nameOf(kind)) + (mknodRefused ? ", no mknod" : "")};
            if (mknodRefused) {
                check(test::refuseMknod(), "mknod refused");
                // Proves that the refusal is in force before the moves start; without it the
                // second pass could silently repeat the first.
                check(::mknodat(AT_FDCWD, (volume + "/probe").c_str(), S_IFREG | 0600, 0) != 0 && errno == ENOSYS,
                      "mknod answers ENOSYS");
            }
            fs::create_directories(volume + "/to/empty");
            fs::create_directories(volume + "/d/sub");
            // Each stream is a temporary, closed at the end of its statement, so the text is
            // written out before any file is moved.
            for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
                     {"a.txt", "a"}, {"to/taken.txt", "theirs"}, {"d/f", "f"}, {"d/sub/g", "g"}})
                std::ofstream(volume + "/" + name) << text;
            auto from = openFolder(volume), to = openFolder(volume + "/to");

            // The five refused moves come first and must leave a.txt and d in place, because the
            // successful moves further down use the same sources.
            check(SafeRename::move(from.get(), "a.txt", to.get(), "taken.txt") == EEXIST, "a file onto a file");
            check(SafeRename::move(from.get(), "a.txt", to.get(), "TAKEN.TXT") == EEXIST, "a file onto a name in other case");
            check(SafeRename::move(from.get(), "a.txt", to.get(), "empty") == EEXIST, "a file onto a folder");
            check(SafeRename::move(from.get(), "d", to.get(), "taken.txt") == EEXIST, "a folder onto a file");
            check(SafeRename::move(from.get(), "d", to.get(), "Empty") == EEXIST, "a folder onto a folder");
            check(FileRead::file(volume + "/to/taken.txt") == "theirs", "the file at the name is kept");
            check(namesIn(volume + "/to/empty").empty(), "the folder at the name is kept as it was");

            check(SafeRename::move(from.get(), "a.txt", to.get(), "a.txt") == 0, "a file to a free name");
            check(FileRead::file(volume + "/to/a.txt") == "a" && !fs::exists(volume + "/a.txt"), "the file moved whole");
            check(SafeRename::move(from.get(), "gone.txt", to.get(), "gone.txt") == ENOENT, "a file that is gone");

            // On the plain FAT volume this move may be refused, so the content is looked for
            // wherever the result says the folder is: under the new name after 0, under the old
            // one otherwise. On the other kinds it must succeed.
            const int folder = SafeRename::move(from.get(), "d", to.get(), "d");
            const std::string at = folder == 0 ? volume + "/to/d" : volume + "/d";
            check(kind == test::FuseVolume::fat || folder == 0, "a folder to a free name");
            check(FileRead::file(at + "/f") == "f" && FileRead::file(at + "/sub/g") == "g", "the folder's content kept");
            // Two listings are accepted, with and without d, to match either outcome of the folder
            // move. Any further name would be a leftover claim.
            check(namesIn(volume + "/to") == std::set<std::string>{"a.txt", "empty", "taken.txt"} ||
                      namesIn(volume + "/to") == std::set<std::string>{"a.txt", "d", "empty", "taken.txt"},
                  "no claim is left behind");
            return check.status();
        }, skipped);
        // No volume could be run, so the test is skipped with the reason that was collected.
        if (runs.empty()) GTEST_SKIP() << skipped;
        for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind) << (mknodRefused ? ", no mknod" : "");
    }
}
