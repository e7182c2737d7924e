/*
 * Checks how lists of files and folders are brought up to date after some of their items are
 * deleted. Each test builds the data by hand, names the deleted paths, directly or wrapped in
 * Removed, runs a pruning function and compares what is left. The functions under test edit their
 * argument in place and return a bool, expected to be true where the data changed and false where
 * it did not. Several calls in one test therefore work on what the calls before them left behind.
 */
#include <gtest/gtest.h>

#include "App/Storage/StoragePruning.h"
#include "Storage/FolderAccess.h"

using namespace quillmere;
using StoragePruning::Removed;

namespace {

// Gives every row the same fileCount and directory flag, so an expected row and a pruned one can
// differ only in path and size, and whole lists can be compared with EXPECT_EQ.
FolderEntry row(const std::string& path, uint64_t bytes) {
    return {.path = path, .name = StoragePath::lastComponent(path), .bytes = bytes, .fileCount = 3, .isDirectory = true};
}

// Only the path varies between these entries, which is why the tests compare such lists through
// paths().
FileEntry file(const std::string& path) { return FileEntry::make(path, std::nullopt, 100, {}, {}, StorageKind::other, false); }

// Keeps the order of the list, so a comparison also checks that the surviving entries were not
// reordered.
std::vector<std::string> paths(const std::vector<FileEntry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.path);
    return out;
}

} // namespace

TEST(StoragePruning, CoverageIsTheFolderAndWhatLiesBelowIt) {
    const Removed removed({"/p/node_modules"});
    // A plain prefix test would be wrong: "/p/node_modules-old" starts with the removed path, but
    // the next character is "-" and not "/". The parent "/p" is not covered, and the "/P" row
    // shows that case counts.
    for (const auto& [path, covered] : std::vector<std::pair<std::string, bool>>{
             {"/p/node_modules", true}, {"/p/node_modules/a/b", true}, {"/p/node_modules-old", false},
             {"/p/node_modules-old/x", false}, {"/p", false}, {"/P/node_modules", false}})
        EXPECT_EQ(removed.covers(path), covered) << path;
}

TEST(StoragePruning, ExplorerRowsLoseTheRemovedSizeUpTheTree) {
    // Each key is a folder and its value the rows shown inside it, so a folder's size stands in
    // its parent's listing.
    StoragePruning::Listings listings{
        {"/Users/u/a/b", {row("/Users/u/a/b/c", 5'000), row("/Users/u/a/b/d", 1'000)}},
        {"/Users/u/a", {row("/Users/u/a/b", 12'000)}},
        {"/Users/u", {row("/Users/u/a", 3'000), row("/Users/u/z", 9)}},
        {"/Users", {row("/Users/other", 40)}}, // no row for the child: left alone, the walk goes on
        {"/", {row("/Users", 90'000)}},
    };
    // The row of c goes from its parent's listing, then 5'000 comes off each ancestor's row: b
    // falls from 12'000 to 7'000. The row of a holds only 3'000, less than what was removed, so it
    // stops at 0; an unsigned subtraction would wrap to a huge size.
    EXPECT_TRUE(StoragePruning::explorerRows(listings, {"/Users/u/a/b/c"}, {{"/Users/u/a/b/c", 5'000}}));
    EXPECT_EQ(listings["/Users/u/a/b"], (std::vector<FolderEntry>{row("/Users/u/a/b/d", 1'000)}));
    EXPECT_EQ(listings["/Users/u/a"], (std::vector<FolderEntry>{row("/Users/u/a/b", 7'000)}));
    EXPECT_EQ(listings["/Users/u"], (std::vector<FolderEntry>{row("/Users/u/a", 0), row("/Users/u/z", 9)}));
    EXPECT_EQ(listings["/Users"], (std::vector<FolderEntry>{row("/Users/other", 40)}));
    EXPECT_EQ(listings["/"], (std::vector<FolderEntry>{row("/Users", 90'000)})); // never changed

    // A path missing from the size table counts as 0 bytes; its own row still goes.
    EXPECT_TRUE(StoragePruning::explorerRows(listings, {"/Users/u/z"}, {}));
    // The listings still carry the first call's changes, so a is at 0 here and stays there.
    EXPECT_EQ(listings["/Users/u"], (std::vector<FolderEntry>{row("/Users/u/a", 0)}));
    // No listing has a row for /elsewhere/x or for /elsewhere, so nothing changes and the result
    // is false.
    EXPECT_FALSE(StoragePruning::explorerRows(listings, {"/elsewhere/x"}, {{"/elsewhere/x", 1}}));
}

TEST(StoragePruning, ListingsOfRemovedFoldersGo) {
    StoragePruning::Listings listings{{"/h/p/node_modules", {}}, {"/h/p/node_modules/x", {}},
                                      {"/h/p/node_modules-old", {}}, {"/h/p", {}}, {"/", {}}};
    // Here the keys are pruned, not the rows: the removed folder's own listing and the one below
    // it go, leaving 3 of 5.
    EXPECT_TRUE(StoragePruning::removedListings(listings, Removed({"/h/p/node_modules"})));
    EXPECT_EQ(listings.size(), 3u);
    EXPECT_TRUE(listings.contains("/h/p/node_modules-old"));
    EXPECT_TRUE(listings.contains("/h/p"));
    EXPECT_TRUE(listings.contains("/"));
}

TEST(StoragePruning, DuplicateGroupsLiveWhileTwoFilesRemain) {
    ScanResult scan;
    scan.duplicates = {{.bytesEach = 7, .files = {file("/h/a1"), file("/h/a2")}},
                       {.bytesEach = 9, .files = {file("/h/b1"), file("/h/b2"), file("/h/b3")}},
                       {.bytesEach = 3, .files = {file("/h/c1"), file("/h/c2")}}};
    scan.largest = {file("/h/a1"), file("/h/big"), file("/h/b2")};
    scan.stale = {file("/h/big")};
    scan.artifacts = {file("/h/p/node_modules"), file("/h/p/node_modules-old")};
    scan.listings = {{"/h", {row("/h/big", 100)}}};
    // Copied first because analysis edits scan in place.
    const ScanResult before = scan;

    // The first group keeps only a2, one file, so it is no longer a duplicate and goes. The second
    // loses b2 and keeps two files; the third is untouched. The row for /h/big stays in the
    // listings although the file is removed.
    EXPECT_TRUE(StoragePruning::analysis(scan, Removed({"/h/a1", "/h/b2", "/h/big", "/h/p/node_modules"})));
    ASSERT_EQ(scan.duplicates.size(), 2u);
    EXPECT_EQ(scan.duplicates[0].bytesEach, 9u);
    EXPECT_EQ(paths(scan.duplicates[0].files), (std::vector<std::string>{"/h/b1", "/h/b3"}));
    EXPECT_EQ(scan.duplicates[1].bytesEach, 3u);
    EXPECT_EQ(paths(scan.largest), std::vector<std::string>{});
    EXPECT_TRUE(scan.stale.empty());
    EXPECT_EQ(paths(scan.artifacts), std::vector<std::string>{"/h/p/node_modules-old"});
    EXPECT_EQ(scan.listings, before.listings); // totals and listings stay as scanned
}

TEST(StoragePruning, CleanupSelectionFolderScansAndApps) {
    std::map<std::string, CleanupScan> cleanup{
        {"caches", {.entries = {row("/h/.cache/a", 1), row("/h/.cache/b", 2)}, .access = StorageScanner::Access::ok}},
        {"logs", {.entries = {row("/h/.cache/a/x", 1)}, .access = StorageScanner::Access::denied}}};
    const Removed removed({"/h/.cache/a"});
    // Rows below a removed folder go too: a/x disappears from logs although only a was named.
    EXPECT_TRUE(StoragePruning::cleanup(cleanup, removed));
    EXPECT_EQ(cleanup["caches"].entries, (std::vector<FolderEntry>{row("/h/.cache/b", 2)}));
    EXPECT_TRUE(cleanup["logs"].entries.empty()); // the category stays, with its access
    EXPECT_EQ(cleanup["logs"].access, StorageScanner::Access::denied);

    std::set<std::string> selected{"/h/.cache/a", "/h/.cache/a/x", "/h/.cache/b"};
    EXPECT_TRUE(StoragePruning::selection(selected, removed));
    // The selection loses just the exact path: a/x stays selected although it lies below a.
    EXPECT_EQ(selected, (std::set<std::string>{"/h/.cache/a/x", "/h/.cache/b"}));

    ScanResult downloads;
    downloads.largest = {file("/h/Downloads/a.iso"), file("/h/Downloads/b.zip")};
    downloads.listings = {{"/h/Downloads", {row("/h/Downloads/a.iso", 5), row("/h/Downloads/b.zip", 4)}},
                          {"/h/Downloads/sub", {row("/h/Downloads/a.iso", 5)}}};
    EXPECT_TRUE(StoragePruning::folderScan("/h/Downloads", downloads, Removed({"/h/Downloads/a.iso"})));
    EXPECT_EQ(paths(downloads.largest), std::vector<std::string>{"/h/Downloads/b.zip"});
    EXPECT_EQ(downloads.listings["/h/Downloads"], (std::vector<FolderEntry>{row("/h/Downloads/b.zip", 4)}));
    EXPECT_EQ(downloads.listings["/h/Downloads/sub"].size(), 1u); // only the folder's own listing

    std::vector<FileEntry> apps{file("/opt/tool"), file("/opt/other")};
    // The removed path is longer than the entry's, so sharing its beginning must not count as a
    // match.
    EXPECT_FALSE(StoragePruning::entries(apps, Removed({"/opt/tool-2"})));
    EXPECT_TRUE(StoragePruning::entries(apps, Removed({"/opt/tool"})));
    EXPECT_EQ(paths(apps), std::vector<std::string>{"/opt/other"});
}

// Emptying the Trash while a stick didn't answer: its items, as the last scan saw them, are still
// in the Trash and stay listed; those of a volume that did answer are as the new scan found them.
TEST(StoragePruning, AnUnreachedVolumeKeepsItsTrashItemsListed) {
    const CleanupScan before{.entries = {row("/media/u/stick/.Trash-1000/files/oldproj", 5'000),
                                         row("/media/u/stick2/.Trash-1000/files/a", 9'000),
                                         row("/home/u/.local/share/Trash/files/gone", 7'000)},
                             .access = StorageScanner::Access::ok};
    CleanupScan after{.entries = {row("/home/u/.local/share/Trash/files/new", 1'000)}, .access = StorageScanner::Access::ok};
    EXPECT_FALSE(StoragePruning::keepUnreached(after, before, {}));
    // Only oldproj comes back. The stick2 row merely shares the beginning of the name, and the
    // home Trash did answer, so its missing item is taken as gone.
    EXPECT_TRUE(StoragePruning::keepUnreached(after, before, {"/media/u/stick"}));
    std::vector<std::string> listed;
    for (const auto& entry : after.entries) listed.push_back(entry.path);
    EXPECT_EQ(listed, (std::vector<std::string>{"/media/u/stick/.Trash-1000/files/oldproj",
                                                "/home/u/.local/share/Trash/files/new"}));
}
