/*
 * Checks the values that storage records compute from their own fields, then reads a real volume's
 * capacity. The sums use unsigned byte counts, which is why impossible and empty inputs are
 * covered along with ordinary ones. For the volume, sizes come from the running system, while the
 * mount table and disk labels come from a fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <sys/statvfs.h>

#include "Storage/StorageModels.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(StorageModels, FileEntryDerivedValues) {
    auto entry = FileEntry::make("/home/ada/a.pdf", std::nullopt, 10, 100.0, std::nullopt, StorageKind::documents, false);
    EXPECT_EQ(entry.name, "a.pdf");
    // The later of modified and accessed wins: 100 alone, then 250 over 100, then 300 over 250.
    // With both unset there is no date.
    EXPECT_EQ(entry.lastUsed(), 100.0);
    entry.accessed = 250.0;
    EXPECT_EQ(entry.lastUsed(), 250.0);
    entry.modified = 300.0;
    EXPECT_EQ(entry.lastUsed(), 300.0);
    entry.modified.reset();
    entry.accessed.reset();
    EXPECT_FALSE(entry.lastUsed());
    EXPECT_EQ(FileEntry::make("/x/y", std::string("Shown"), 0, {}, {}, StorageKind::other, true).name, "Shown");

    struct Case { std::string path; std::string parent; };
    // The root is its own parent, and a trailing slash doesn't count as another level.
    for (const auto& c : std::vector<Case>{{"/a/b/c.txt", "/a/b"}, {"/a", "/"}, {"/", "/"}, {"/a/b/", "/a"}})
        EXPECT_EQ(FileEntry{.path = c.path}.parent(), c.parent) << c.path;
}

TEST(StorageModels, GroupsRowsAndCapacity) {
    const auto copies = [](uint64_t bytes, std::vector<std::string> paths) {
        DuplicateGroup group{.bytesEach = bytes};
        for (auto& path : paths) group.files.push_back({.path = path, .bytes = bytes});
        return group;
    };
    DuplicateGroup three = copies(10'000'000, {"/a", "/b", "/c"});
    EXPECT_EQ(three.reclaimable(), 20'000'000u);
    // Each extra copy frees what it holds on disk; one another link keeps frees nothing.
    DuplicateGroup uneven = three;
    // /a is the kept copy, so the sum is /b plus /c: 0 + 10,000,000. Marking /c as linked below
    // takes its share away and leaves 0.
    uneven.files[1].bytes = 0;
    EXPECT_EQ(uneven.reclaimable(), 10'000'000u);
    uneven.linked = {"/c"};
    EXPECT_EQ(uneven.reclaimable(), 0u);
    uneven.linked = {"/a"};
    EXPECT_EQ(uneven.reclaimable(), 10'000'000u) << "the kept copy's links don't matter";
    EXPECT_EQ(three.id(), "/a");
    EXPECT_EQ((DuplicateGroup{.bytesEach = 5, .files = {{.path = "/a"}}}).reclaimable(), 0u);
    DuplicateGroup empty{.bytesEach = 5};
    EXPECT_EQ(empty.reclaimable(), 0u);
    // With no first file to take the id from, a new one is made on each call, so it can't serve as
    // a lasting key. The pattern below is an uppercase version 4 UUID.
    EXPECT_NE(empty.id(), empty.id()) << "an empty group gets a fresh id on every read";
    EXPECT_TRUE(std::regex_match(empty.id(), std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));

    ScanResult result{.duplicates = {three, copies(7, {"/d", "/e"})}};
    EXPECT_EQ(result.duplicateReclaimable(), 20'000'007u);

    EXPECT_TRUE((FolderEntry{.isDirectory = true}).isBrowsable());
    EXPECT_FALSE((FolderEntry{.isDirectory = true, .isPackage = true}).isBrowsable());
    EXPECT_FALSE((FolderEntry{.isDirectory = true, .isRemainder = true}).isBrowsable());

    DiskCapacity quarter{.total = 400, .availableForImportantUse = 100, .availableNow = 100};
    EXPECT_EQ(quarter.used(), 300u);
    EXPECT_DOUBLE_EQ(quarter.usedFraction(), 0.75);
    EXPECT_EQ(quarter.purgeable(), 0u);
    // Free space above the total must clamp to 0: 100 - 200 and 50 - 200 would wrap to huge values
    // in unsigned arithmetic.
    DiskCapacity overfull{.total = 100, .availableForImportantUse = 50, .availableNow = 200};
    EXPECT_EQ(overfull.used(), 0u);
    EXPECT_EQ(overfull.purgeable(), 0u);
    EXPECT_DOUBLE_EQ(overfull.usedFraction(), 0);
    // A total of 0 must not end up as a divisor.
    EXPECT_DOUBLE_EQ(DiskCapacity{}.usedFraction(), 0);
    EXPECT_EQ((DiskCapacity{.availableForImportantUse = 90, .availableNow = 60}).purgeable(), 30u);
    // 50 kept for root: used as df counts it, and its share of what the user can have.
    DiskCapacity reserved{.total = 1000, .availableForImportantUse = 250, .availableNow = 250, .usedSpace = 700};
    EXPECT_EQ(reserved.used(), 700u);
    // 700 used + 250 available = 950; the reserved 50 is in neither figure.
    EXPECT_DOUBLE_EQ(reserved.usedFraction(), 700.0 / 950);
}

TEST(StorageModels, DiskCapacityReadsTheVolumeAndNamesIt) {
    test::TempDir fixture;
    test::TempDir data;
    // A mount table with the root disk and a second, labelled disk holding the data folder.
    fixture.write("proc/self/mountinfo",
                  "22 1 253:0 / / rw,relatime - ext4 /dev/vda rw\n"
                  "40 22 8:17 / " + data.path() + " rw - ext4 /dev/sdb1 rw\n");
    fixture.mkdir("dev/disk/by-label");
    // udev writes a space in a label as \x20, and the name must come back decoded. The relative
    // target resolves to dev/sdb1, which ties the link to /dev/sdb1 in the mount table; the
    // fixture has no such device file, so the link dangles.
    std::filesystem::create_symlink("../../sdb1", fixture / "dev/disk/by-label/Photo\\x20Archive");
    const FsRoot root{fixture.path()};

    auto onData = DiskCapacity::read(data.path(), root);
    ASSERT_TRUE(onData);
    EXPECT_EQ(onData->name, "Photo Archive");
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(data.path().c_str(), &vfs), 0);
    EXPECT_EQ(onData->total, static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize);
    // f_bfree includes the blocks kept for root, so those don't count as used.
    EXPECT_NEAR(static_cast<double>(onData->used()), static_cast<double>(vfs.f_blocks - vfs.f_bfree) * vfs.f_frsize,
                static_cast<double>(onData->total) / 100)
        << "df's Used, give or take what other programs wrote meanwhile";
    EXPECT_EQ(onData->availableForImportantUse, onData->availableNow) << "Linux has no purgeable space";
    EXPECT_GT(onData->total, 0u);

    auto startup = DiskCapacity::read("/", root);
    ASSERT_TRUE(startup);
    EXPECT_EQ(startup->name, "Startup Disk");
    EXPECT_EQ(DiskCapacity::read("/", FsRoot{fixture / "none"})->name, "Startup Disk")
        << "no mount table still gives a name";
    EXPECT_FALSE(DiskCapacity::read(data / "missing"));
    EXPECT_FALSE(DiskCapacity::read(""));
}
