#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/UniqueFd.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

UniqueFd openFolder(const std::string& path) { return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

} // namespace

// Both forms: the kernel's no-replace rename and the link-and-unlink fallback.
TEST(SafeRename, MovesButNeverReplaces) {
    using Move = int (*)(int, const char*, int, const char*);
    for (Move move : {&SafeRename::move, &SafeRename::moveByLink}) {
        test::TempDir dir;
        dir.write("a.txt", "a");
        dir.write("b.txt", "b");
        dir.write("to/taken.txt", "theirs");
        auto from = openFolder(dir.path()), to = openFolder(dir / "to");
        EXPECT_EQ(move(from.get(), "a.txt", to.get(), "taken.txt"), EEXIST);
        EXPECT_EQ(FileRead::file(dir / "to/taken.txt"), "theirs");
        EXPECT_EQ(FileRead::file(dir / "a.txt"), "a");

        EXPECT_EQ(move(from.get(), "b.txt", to.get(), "b.txt"), 0);
        EXPECT_EQ(FileRead::file(dir / "to/b.txt"), "b");
        EXPECT_FALSE(FileRead::file(dir / "b.txt"));
        EXPECT_EQ(move(from.get(), "gone.txt", to.get(), "gone.txt"), ENOENT);
    }
}

TEST(SafeRename, LinkFallbackTakesRegularFilesOnly) {
    test::TempDir dir;
    dir.mkdir("folder");
    std::filesystem::create_symlink("folder", dir / "link");
    auto fd = openFolder(dir.path());
    EXPECT_EQ(SafeRename::moveByLink(fd.get(), "folder", fd.get(), "moved"), EINVAL);
    EXPECT_EQ(SafeRename::moveByLink(fd.get(), "link", fd.get(), "moved"), EINVAL);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "moved"));
}

TEST(SafeRename, AcrossFileSystemsFails) {
    test::TempDir dir;
    dir.write("a.txt", "a");
    std::string pattern = "/dev/shm/quillmere-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) GTEST_SKIP() << "no /dev/shm";
    struct stat here {}, there {};
    ::stat(dir.path().c_str(), &here);
    ::stat(pattern.c_str(), &there);
    if (here.st_dev == there.st_dev) {
        ::rmdir(pattern.c_str());
        GTEST_SKIP() << "/dev/shm and the temporary folder share a file system";
    }
    auto from = openFolder(dir.path()), to = openFolder(pattern);
    int result = SafeRename::move(from.get(), "a.txt", to.get(), "a.txt");
    ::unlinkat(to.get(), "a.txt", 0);
    ::rmdir(pattern.c_str());
    EXPECT_EQ(result, EXDEV);
    EXPECT_EQ(FileRead::file(dir / "a.txt"), "a");
}
