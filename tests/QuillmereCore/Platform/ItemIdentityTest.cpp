#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "Platform/Linux/ItemIdentity.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

void setModified(const std::string& path, int64_t seconds) {
    const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = seconds, .tv_nsec = 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// What happens at a name between the list and the removal, and whether what stands there then is
// still the item the list saw. A new item given the freed inode number (ext4 hands it back at
// once) is another item; a folder whose content changed is the same folder.
TEST(ItemIdentity, AnItemMadeAgainUnderItsNameIsAnotherItem) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(test::TempDir&)> before; // makes "x"
        std::function<void(test::TempDir&)> change;
        bool same;
        bool needsBirthTime = false; // only a volume that keeps birth times tells these apart
    };
    const std::vector<Case> cases{
        {"a file left alone", [](test::TempDir& d) { d.write("x", "0123"); }, [](test::TempDir&) {}, true},
        {"a file renamed away and back", [](test::TempDir& d) { d.write("x", "0123"); },
         [](test::TempDir& d) { fs::rename(d / "x", d / "y"); fs::rename(d / "y", d / "x"); }, true},
        {"a file written to", [](test::TempDir& d) { d.write("x", "0123"); },
         [](test::TempDir& d) { d.write("x", "01234567"); }, false},
        {"a file of the same size written to", [](test::TempDir& d) { d.write("x", "0123"); setModified(d / "x", 1000); },
         [](test::TempDir& d) { d.write("x", "abcd"); }, false},
        {"a file deleted and made again, same size and time",
         [](test::TempDir& d) { d.write("x", "0123"); setModified(d / "x", 1000); },
         [](test::TempDir& d) { fs::remove(d / "x"); d.write("x", "abcd"); setModified(d / "x", 1000); }, false, true},
        {"a file deleted and made again", [](test::TempDir& d) { d.write("x", "0123"); setModified(d / "x", 1000); },
         [](test::TempDir& d) { fs::remove(d / "x"); d.write("x", "0123456789"); }, false},
        {"a folder that took in a file", [](test::TempDir& d) { d.mkdir("x"); },
         [](test::TempDir& d) { d.write("x/new.o", "o"); }, true},
        {"a folder deleted and made again", [](test::TempDir& d) { d.write("x/a.o", "o"); },
         [](test::TempDir& d) { fs::remove_all(d / "x"); d.write("x/a.o", "o"); }, false, true},
        {"a folder swapped for a file", [](test::TempDir& d) { d.mkdir("x"); },
         [](test::TempDir& d) { fs::remove(d / "x"); d.write("x", ""); }, false},
        {"a link pointed elsewhere", [](test::TempDir& d) { fs::create_symlink("a", d / "x"); },
         [](test::TempDir& d) { fs::remove(d / "x"); fs::create_symlink("bb", d / "x"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.before(dir);
        const auto listed = ItemIdentity::at(dir / "x");
        ASSERT_TRUE(listed);
        if (c.needsBirthTime && !listed->born()) {
            std::printf("skipped \"%s\": this volume keeps no birth times\n", c.what);
            continue;
        }
        c.change(dir);
        const auto now = ItemIdentity::at(dir / "x");
        ASSERT_TRUE(now);
        EXPECT_EQ(listed->judge(*now), c.same ? ItemIdentity::Judgement::same : ItemIdentity::Judgement::changed);
    }
}

// Where a volume numbers an item afresh or redates it on a rename, that is all that may differ
// between two records; a listed item is judged only on its own mount, and by its inode there.
TEST(ItemIdentity, LeewayForgivesOnlyWhatItNames) {
    ItemIdentity listed({.type = ItemIdentity::Type::file,
                         .inode = ItemIdentity::Inode{.device = 7, .number = 11},
                         .born = FileTime{100, 1},
                         .size = 4,
                         .modified = FileTime{200, 2}});
    listed.setMount(3);
    ItemIdentity renumbered = listed;
    renumbered.setInode(ItemIdentity::Inode{.device = 7, .number = 12});
    ItemIdentity redated = listed;
    redated.setModified(FileTime{300, 0});
    ItemIdentity resized = renumbered;
    resized.setSize(5);
    ItemIdentity elsewhere = listed;
    elsewhere.setMount(4);
    using L = ItemIdentity::Leeway;
    EXPECT_FALSE(listed.matches(renumbered));
    EXPECT_TRUE(listed.matches(renumbered, L::inodeNumber));
    EXPECT_FALSE(listed.matches(redated));
    EXPECT_TRUE(listed.matches(redated, L::modifiedTime));
    EXPECT_FALSE(listed.matches(redated, L::inodeNumber));
    EXPECT_FALSE(listed.matches(resized, L::inodeNumber | L::modifiedTime));
    EXPECT_TRUE(listed.matches(elsewhere)) << "records compare their fields alone";
    // What the list did not know is not asked; what the volume does not tell is not held against it.
    EXPECT_TRUE(ItemIdentity::ofType(false).matches(resized));
    EXPECT_FALSE(ItemIdentity::ofType(true).matches(resized));
    ItemIdentity unborn = listed;
    unborn.setBorn(std::nullopt);
    EXPECT_TRUE(listed.matches(unborn));

    using J = ItemIdentity::Judgement;
    ItemIdentity typeOnly = ItemIdentity::ofType(false);
    typeOnly.setMount(3);
    ItemIdentity unmounted = listed;
    unmounted.setMount(0);
    struct Case {
        const char* what;
        ItemIdentity listed;
        ItemIdentity now;
        unsigned leeway;
        J judged;
    };
    for (const auto& c : std::vector<Case>{
             {"the same item", listed, listed, L::none, J::same},
             {"the same item, its volume keeping no birth time", listed, unborn, L::none, J::same},
             {"redated where a rename put it", listed, redated, L::modifiedTime, J::same},
             {"redated", listed, redated, L::none, J::changed},
             {"renumbered on its mount, whatever the leeway", listed, renumbered, L::inodeNumber, J::changed},
             {"alike in every field, on another mount", listed, elsewhere, L::none, J::cannotTell},
             {"listed without its mount", unmounted, unmounted, L::none, J::cannotTell},
             {"listed by its type alone", typeOnly, listed, L::none, J::cannotTell},
         })
        EXPECT_EQ(c.listed.judge(c.now, c.leeway), c.judged) << c.what;
}

// Only what was set is there: a field set and taken back leaves the identity as if never set, and
// each keeps what it was given, whatever the others hold.
TEST(ItemIdentity, KeepsEachFieldApart) {
    const ItemIdentity::Fields fields{.type = ItemIdentity::Type::link,
                                      .inode = ItemIdentity::Inode{.device = makedev(4095, 0xFFFFF), .number = ~0ull},
                                      .born = FileTime{-(int64_t{1} << 33), 999'999'999},
                                      .size = ~0ull,
                                      .modified = FileTime{(int64_t{1} << 33) - 1, 0}};
    ItemIdentity identity(fields);
    identity.setMount((1u << 24) - 1);
    EXPECT_EQ(identity.type(), ItemIdentity::Type::link);
    EXPECT_EQ(identity.inode(), fields.inode) << "the largest device number the kernel gives";
    EXPECT_EQ(identity.born(), fields.born);
    EXPECT_EQ(identity.size(), fields.size);
    EXPECT_EQ(identity.modified(), fields.modified);
    EXPECT_EQ(identity.mount(), (1u << 24) - 1);
    // A time beyond what the volumes of this era give is kept as the nearest one kept.
    identity.setModified(FileTime{INT64_MAX, 5});
    EXPECT_EQ(identity.modified(), (FileTime{(int64_t{1} << 33) - 1, 5}));
    identity.setBorn(FileTime{-1, 0});
    EXPECT_EQ(identity.born(), (FileTime{-1, 0}));

    ItemIdentity cleared = identity;
    cleared.setInode(std::nullopt);
    cleared.setBorn(std::nullopt);
    cleared.setSize(std::nullopt);
    cleared.setModified(std::nullopt);
    cleared.setMount(0);
    cleared.setType(ItemIdentity::Type::file);
    EXPECT_EQ(cleared, ItemIdentity());
    EXPECT_EQ(ItemIdentity({.type = ItemIdentity::Type::folder}), ItemIdentity::ofType(true));
}

// ntfs-3g hands the record number an item freed to the next item made, at once; the creation time
// NTFS keeps, which it gives only as an attribute, is the birth time there: a file's is when it was
// made, and a folder or a link made again under its name has another.
TEST(ItemIdentity, NtfsThroughFuseTellsWhenAnItemWasMade) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        dir.path(),
        [](test::FuseVolume, const std::string& volume) {
            namespace fs = std::filesystem;
            test::ChildChecks check{.label = "NTFS"};
            const int64_t before = ::time(nullptr);
            std::ofstream(volume + "/f.txt") << "f";
            const auto file = ItemIdentity::at(volume + "/f.txt");
            check(file && file->born() && file->born()->seconds >= before - 2 && file->born()->seconds <= ::time(nullptr) + 2,
                  "a file born as it was made");
            fs::create_directories(volume + "/d");
            fs::create_symlink("f.txt", volume + "/l");
            for (const char* name : {"d", "l"}) {
                const std::string path = volume + "/" + name;
                const auto listed = ItemIdentity::at(path);
                check(listed && listed->born(), std::string(name) + ": born");
                // Numbers come back after a round or two.
                for (int round = 0; listed && round < 4; ++round) {
                    const bool folder = listed->type() == ItemIdentity::Type::folder;
                    fs::remove(path);
                    if (folder) fs::create_directories(path);
                    else fs::create_symlink("f.txt", path);
                    const auto now = ItemIdentity::at(path);
                    check(now && listed->judge(*now) == ItemIdentity::Judgement::changed,
                          std::string(name) + ": made again, another item");
                }
            }
            return check.status();
        },
        skipped, {test::FuseVolume::ntfs});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}
