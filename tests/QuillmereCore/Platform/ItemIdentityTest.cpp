#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Linux/ItemIdentity.h"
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
        if (c.needsBirthTime && !listed->born) {
            std::printf("skipped \"%s\": this volume keeps no birth times\n", c.what);
            continue;
        }
        c.change(dir);
        const auto now = ItemIdentity::at(dir / "x");
        ASSERT_TRUE(now);
        EXPECT_EQ(listed->matches(*now), c.same);
    }
}

// Where a volume numbers an item afresh or redates it on a rename, that is all that may differ.
TEST(ItemIdentity, LeewayForgivesOnlyWhatItNames) {
    const ItemIdentity listed{.type = ItemIdentity::Type::file,
                              .inode = ItemIdentity::Inode{.device = 7, .number = 11},
                              .born = FileTime{100, 1},
                              .size = 4,
                              .modified = FileTime{200, 2}};
    ItemIdentity renumbered = listed;
    renumbered.inode->number = 12;
    ItemIdentity redated = listed;
    redated.modified = FileTime{300, 0};
    ItemIdentity resized = renumbered;
    resized.size = 5;
    using L = ItemIdentity::Leeway;
    EXPECT_FALSE(listed.matches(renumbered));
    EXPECT_TRUE(listed.matches(renumbered, L::inodeNumber));
    EXPECT_FALSE(listed.matches(redated));
    EXPECT_TRUE(listed.matches(redated, L::modifiedTime));
    EXPECT_FALSE(listed.matches(redated, L::inodeNumber));
    EXPECT_FALSE(listed.matches(resized, L::inodeNumber | L::modifiedTime));
    // What the list did not know is not asked; what the volume does not tell is not held against it.
    EXPECT_TRUE(ItemIdentity::ofType(false).matches(resized));
    EXPECT_FALSE(ItemIdentity::ofType(true).matches(resized));
    ItemIdentity unborn = listed;
    unborn.born.reset();
    EXPECT_TRUE(listed.matches(unborn));
}
