/*
 * Exercises how StorageScanner measures, lists and probes paths, using trees built in temporary
 * folders. Expected sizes come from allocated() on the same files, not from the lengths asked for,
 * so the checks follow blocks on disk. The permission cases are asked as an ordinary user, since
 * root passes checks that others fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <fmt/format.h>

#include "Storage/StorageScanner.h"
#include "StorageTestSupport.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;
using StorageScanner::Access;

TEST(FolderAccess, MeasureCountsFilesBelowAndNothingForMissingPaths) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    uint64_t expected = 0;
    for (const auto* name : {"a.bin", "b.txt", "c.jpg", "sub/d.bin", "sub/e.bin"})
        expected += allocated(allocate(root + "/" + name, 300'000));
    // The link is the only way from root to this file. Following it would add about 5,000,000
    // bytes and raise the count from 5 to 6.
    TempDir outside;
    allocate(outside / "elsewhere.bin", 5'000'000);
    fs::create_symlink(outside.path(), root + "/link");

    EXPECT_EQ(StorageScanner::measure(root, {}, dir / "home").bytes, expected);
    EXPECT_EQ(StorageScanner::measure(root, {}, dir / "home").files, 5) << "links are not followed";
    const auto file = StorageScanner::measure(root + "/a.bin");
    EXPECT_EQ(file.bytes, allocated(root + "/a.bin"));
    EXPECT_EQ(file.files, 1);
    // A link, to a folder or to a file, is its own size, never its target's.
    fs::create_symlink(outside / "elsewhere.bin", dir / "file-link");
    // Inside a measured folder a link adds nothing to the file count, yet a link given as the path
    // itself counts as one file.
    for (const auto& link : {root + "/link", dir / "file-link"}) {
        const auto measured = StorageScanner::measure(link);
        EXPECT_EQ(measured.bytes, allocated(link)) << link;
        EXPECT_EQ(measured.files, 1) << link;
    }
    EXPECT_EQ(StorageScanner::measure(dir / "missing").bytes, 0u);
    EXPECT_EQ(StorageScanner::measure(dir / "missing").files, 0);
    EXPECT_EQ(StorageScanner::measure("").files, 0);

    // Cancelled before it starts: nothing is counted.
    const auto cancelled = StorageScanner::measure(root, [] { return true; }, dir / "home");
    EXPECT_EQ(cancelled.bytes, 0u);
}

TEST(FolderAccess, ListingFoldsPast400RowsAndKeepsBundlesWhole) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    const std::string many = dir.mkdir("many");
    for (int i = 0; i < 450; ++i) dir.write(fmt::format("many/f{:03}.txt", i), std::string(100 + i, 'x'));
    // Allocated sizes tie at one block, so only the count matters here.
    const auto rows = StorageScanner::listing(many, {}, home);
    // 450 files are 50 more than the 400 rows kept, and one remainder row stands for those 50: 400
    // + 1 = 401.
    ASSERT_EQ(rows.size(), 401u);
    EXPECT_EQ(rows.back().name, "50 smaller items");
    EXPECT_TRUE(rows.back().isRemainder);
    // The folder exists and has files, so the empty result comes from the path's spelling alone. A
    // missing folder gives the same empty list, so the result can't tell the two apart.
    EXPECT_EQ(StorageScanner::listing(many + "/", {}, home), std::vector<FolderEntry>{}) << "a trailing slash";
    EXPECT_TRUE(StorageScanner::listing(dir.path() + "//many", {}, home).empty());
    EXPECT_TRUE(StorageScanner::listing(dir / "missing", {}, home).empty());

    const std::string apps = dir.mkdir("apps");
    allocate(apps + "/Editor.app/Contents/bin/editor", 2'000'000);
    allocate(apps + "/Editor.app/Contents/lib/core.so", 1'000'000);
    allocate(apps + "/folder/inner/deep.mp3", 700'000);
    allocate(apps + "/top.pdf", 400'000);
    allocate(apps + "/empty.txt", 0);
    fs::create_directory(apps + "/nothing");
    const auto listed = StorageScanner::listing(apps, {}, home);
    // Of five children, the empty file and the empty folder are dropped. The rest come largest
    // first: about 3,000,000 bytes in the bundle, 700,000 in the folder and 400,000 in the PDF.
    ASSERT_EQ(listed.size(), 3u) << "empty children have no rows";
    EXPECT_EQ(listed[0].name, "Editor.app");
    EXPECT_TRUE(listed[0].isPackage);
    EXPECT_EQ(listed[0].kind, StorageKind::applications);
    EXPECT_EQ(listed[0].fileCount, 2);
    EXPECT_EQ(listed[0].bytes, allocated(apps + "/Editor.app/Contents/bin/editor") +
                                   allocated(apps + "/Editor.app/Contents/lib/core.so"));
    EXPECT_EQ(listed[1].name, "folder");
    EXPECT_TRUE(listed[1].isDirectory);
    EXPECT_EQ(listed[1].bytes, allocated(apps + "/folder/inner/deep.mp3"));
    EXPECT_EQ(listed[2].path, apps + "/top.pdf");
    EXPECT_EQ(listed[2].kind, StorageKind::documents);
}

TEST(FolderAccess, AccessTellsMissingFromDenied) {
    TempDir dir;
    const std::string open = dir.mkdir("tree/open");
    const std::string locked = dir.mkdir("tree/locked");
    const std::string file = dir.write("tree/file.txt", "x");
    fs::create_symlink(dir / "tree/nowhere", dir / "tree/dangling");
    giveToOrdinaryUser(dir / "tree", dir.path());
    fs::permissions(dir / "tree", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Under root, the folder belongs to root with owner bits only, which shuts the ordinary user
    // out. Any other user owns the folder and can't give it away, so all its permission bits are
    // cleared instead. This comes after the tree is handed over, so that the handover can't undo
    // it.
    if (::geteuid() == 0) ::chown(locked.c_str(), 0, 0);
    fs::permissions(locked, ::geteuid() == 0 ? fs::perms::owner_all : fs::perms::none);

    struct Case {
        std::string path;
        Access expected;
    };
    // Nothing can exist below a regular file, and the dangling link is judged by its absent
    // target, so both count as missing, not denied.
    const std::vector<Case> cases{{open, Access::ok},
                                  {file, Access::ok},
                                  {dir / "tree/missing", Access::missing},
                                  {file + "/below", Access::missing},
                                  {dir / "tree/dangling", Access::missing},
                                  {locked, Access::denied}};
    // Each answer is the child's exit status.
    for (const auto& c : cases)
        EXPECT_EQ(asOrdinaryUser([&] { return static_cast<int>(StorageScanner::access(c.path)); }),
                  static_cast<int>(c.expected))
            << c.path;
    EXPECT_EQ(StorageScanner::access(open), Access::ok);
}
