/*
 * Compares a link-by-link path walk with realpath on a small tree of links, then sends it to a
 * folder whose path is longer than PATH_MAX. The helpers turn a success into the resolved path and
 * a failure into the errno text in angle brackets, so results and errors compare as plain strings.
 * The deep tree is built and removed through folder descriptors, since its whole path is too long
 * for one system call.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "Platform/Linux/HomeFolder.h"
#include "Platform/Linux/PathWalk.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

// Given no buffer, realpath allocates the result, so it is freed after the copy. An error begins
// with "<" and so can't pass for a resolved path, which begins with "/".
std::string realpathOf(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "<" + std::string(std::strerror(errno)) + ">";
    std::string out(real);
    std::free(real);
    return out;
}

std::string walked(const std::string& path) {
    const auto real = PathWalk::real(path);
    return real ? *real : "<" + std::string(std::strerror(errno)) + ">";
}

std::string opened(const std::string& path) {
    // O_PATH is enough to name a folder and needs no read permission on it.
    const auto folder = PathWalk::openFolder(path, O_PATH);
    return folder ? folder->real : "<" + std::string(std::strerror(errno)) + ">";
}

} // namespace

// Within PATH_MAX the walk agrees with the kernel's own resolution, link by link: relative and
// absolute targets, chains, ".." after a link (taken where the link led), a link as the last
// component, and the failures (a file on the way, a dangling link, a loop).
TEST(PathWalk, ResolvesLinksAsTheKernelDoes) {
    TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    dir.write("real/a/b/file.txt", "x");
    fs::create_directory_symlink("real/a", base + "/rel");
    fs::create_directory_symlink(base + "/real/a/b", base + "/abs");
    fs::create_directory_symlink("rel", base + "/chain");
    fs::create_directory_symlink("../..", base + "/real/a/b/up");
    fs::create_symlink("gone", base + "/dangling");
    fs::create_symlink("loop2", base + "/loop1");
    fs::create_symlink("loop1", base + "/loop2");
    fs::create_symlink("b/file.txt", base + "/real/a/to-file");

    // rel leads to real/a, so rel/../a/b climbs to real and ends at real/a/b; striking out
    // "rel/.." as text would give the missing base/a/b. In chain/b/up, up's "../.." counts from
    // real/a/b and so leads to real.
    for (const std::string relative : {"real", "rel", "rel/b", "abs", "chain/b", "chain/b/up", "abs/up/a/b",
                                       "rel/../a/b", "abs/../b/./file.txt", "rel/to-file", "."}) {
        const std::string path = base + "/" + relative;
        EXPECT_EQ(walked(path), realpathOf(path)) << relative;
        if (fs::is_directory(path)) {
            EXPECT_EQ(opened(path), realpathOf(path)) << relative;
        }
    }
    EXPECT_EQ(opened(base + "/rel/b/file.txt"), "<" + std::string(std::strerror(ENOTDIR)) + ">");
    EXPECT_EQ(opened(base + "/rel/b/file.txt/more"), "<" + std::string(std::strerror(ENOTDIR)) + ">");
    EXPECT_EQ(opened(base + "/dangling"), "<" + std::string(std::strerror(ENOENT)) + ">");
    EXPECT_EQ(opened(base + "/loop1"), "<" + std::string(std::strerror(ELOOP)) + ">");
    EXPECT_EQ(opened("/"), "/");
    EXPECT_EQ(walked(base + "/loop1/x"), realpathOf(base + "/loop1/x"));
    EXPECT_EQ(walked(base + "/dangling"), realpathOf(base + "/dangling"));

    // What isn't there is appended as written to what is, resolved.
    EXPECT_EQ(RealPath::resolved(base + "/rel/b/new/deeper"), base + "/real/a/b/new/deeper");
    // The target of dangling doesn't exist, so the link keeps its own name here instead of
    // becoming base/gone/x.
    EXPECT_EQ(RealPath::resolved(base + "/dangling/x"), base + "/dangling/x");

    struct stat st {};
    ASSERT_EQ(PathWalk::lstat(base + "/rel/to-file", st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the last link is not followed";
    ASSERT_EQ(PathWalk::lstat(base + "/abs/file.txt", st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(PathWalk::lstat(base + "/abs/none", st), ENOENT);
}

// Past PATH_MAX, where the kernel refuses the whole path: the walk reaches the folder, with a link
// on the way and a ".." that leads back up.
TEST(PathWalk, ReachesFoldersDeeperThanTheLongestPath) {
    TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    // Twenty-five names of 200 bytes, with a slash each, add 5025 bytes, past Linux's PATH_MAX of
    // 4096, while one name stays within the 255 allowed for a component.
    const std::string name(200, 'n');
    std::string deep = base + "/top";
    fs::create_directory(deep);
    int at = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
        const int below = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = below;
        ASSERT_GE(at, 0);
        deep += "/" + name;
    }
    ASSERT_EQ(::symlinkat("..", at, "up"), 0);
    ASSERT_EQ(::mkdirat(at, "end", 0755), 0);
    ::close(at);
    ASSERT_GT(deep.size(), static_cast<size_t>(PATH_MAX));
    // Declared after dir and so destroyed before it: the deep tree is gone when the TempDir cleans
    // up, also when an assertion below returns early.
    struct Cleanup {
        std::string base;
        // std::filesystem can't take such paths whole.
        ~Cleanup() { TreeRemoval::removeAt(UniqueFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY)).get(), "top"); }
    } cleanup{base};

    // The 4 skips "/top", which the text in front puts back after its detour through "..".
    const auto folder = PathWalk::openFolder(base + "/top/../top" + deep.substr(base.size() + 4) + "/end");
    ASSERT_TRUE(folder) << std::strerror(errno);
    EXPECT_EQ(folder->real, deep + "/end");
    struct stat viaWalk {};
    ASSERT_EQ(PathWalk::lstat(deep + "/end", viaWalk), 0);
    struct stat viaFd {};
    ASSERT_EQ(::fstat(folder->fd.get(), &viaFd), 0);
    EXPECT_EQ(viaWalk.st_ino, viaFd.st_ino);
    // up climbs from the last long-named folder to its parent and name leads down again, so the
    // path ends where it started.
    EXPECT_EQ(walked(deep + "/up/" + name + "/end"), deep + "/end");
    EXPECT_EQ(RealPath::resolved(deep + "/up/" + name + "/missing"), deep + "/missing");
}
