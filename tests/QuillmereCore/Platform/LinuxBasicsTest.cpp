/*
 * Checks the small Linux helpers that other platform code builds on: joining paths to a root,
 * reading the mount table, finding user folders, reading files, owning directory descriptors, and
 * naming volumes and paths. Parsers get literal text, and file readers get a temp folder, often as
 * an FsRoot standing in for "/". Where a test reads the running machine, it asserts only broad
 * facts, such as that some proc mount exists. Bad input is expected to give an absent or empty
 * result, a default, or the input unchanged.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/ShownPath.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeNames.h"
#include <algorithm>
#include <filesystem>
#include "Platform/MachTime.h"
#include "Platform/Sysctl.h"
#include "Utilities/Hex.h"
#include "Utilities/TextNumbers.h"
#include "support/TempDir.h"

using namespace quillmere;

// A default root adds nothing to the path, and a trailing slash on the root is not doubled.
TEST(FsRoot, Join) {
    EXPECT_EQ(FsRoot{}.join("/proc/stat"), "/proc/stat");
    EXPECT_EQ(FsRoot{"/tmp/fx"}.join("/proc/stat"), "/tmp/fx/proc/stat");
    EXPECT_EQ(FsRoot{"/tmp/fx/"}.join("/proc/stat"), "/tmp/fx/proc/stat");
}

TEST(MountInfo, ParsesFieldsOptionalTagsAndEscapes) {
    // The tags before the lone "-" vary in number: none for proc, one for "/", two for the disk.
    // Type and source therefore have to be found from the separator and not by a fixed column.
    const std::string text =
        "22 1 253:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "30 22 0:26 / /proc rw,nosuid - proc proc rw\n"
        "41 22 8:17 /data /mnt/my\\040disk rw master:2 shared:3 - ext4 /dev/sdb1 rw,errors=remount-ro\n"
        "garbage line\n"
        "42 22 0:50 / /home/u/net rw - fuse.sshfs host:/x rw\n";
    auto mounts = MountInfo::parse(text);
    // Five lines give four entries, because the malformed one is skipped without ending the parse.
    // Index 3 below is therefore the sshfs mount.
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[0].major, 253u);
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/my disk");
    EXPECT_EQ(mounts[2].root, "/data");
    EXPECT_EQ(mounts[2].source, "/dev/sdb1");
    EXPECT_EQ(mounts[2].minor, 17u);
    EXPECT_TRUE(MountInfo::isNetworkOrFuse(mounts[3].fsType));
    // fuseblk is the type of FUSE file systems on a local block device, so it is kept apart from
    // "fuse.sshfs".
    EXPECT_FALSE(MountInfo::isNetworkOrFuse("fuseblk"));
    EXPECT_TRUE(MountInfo::isPseudo("tmpfs"));
    // An escape is a backslash with three octal digits: \011 is a tab, \012 a newline, \134 a
    // backslash. The final \04 has only two digits and stays as written.
    EXPECT_EQ(MountInfo::decodeEscapes("a\\011b\\012c\\134d\\04"), "a\tb\nc\\d\\04");
}

TEST(MountInfo, ReadsThisMachine) {
    EXPECT_TRUE(MountInfo::read(FsRoot{"/nonexistent"}).empty());
    auto mounts = MountInfo::read();
    // The file itself lives on a proc mount, wherever the process's root is.
    EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(), [](const MountEntry& m) { return m.fsType == "proc"; }));
    // In a chroot whose root is a plain folder, no mount point reads "/".
    if (std::none_of(mounts.begin(), mounts.end(), [](const MountEntry& m) { return m.mountPoint == "/"; }))
        GTEST_SKIP() << "/ is not a mount point here";
}

TEST(MountInfo, HoldingIsTheInnermostMountAndTheLastOfEqualOnes) {
    auto at = [](int64_t id, const std::string& point) { return MountEntry{.mountID = id, .mountPoint = point}; };
    const std::vector<MountEntry> table = {at(1, "/"), at(2, "/mnt"), at(3, "/mnt/disk"), at(4, "/mnt/disk")};
    // Mount points match whole path components: "/mntx/file" starts with the text "/mnt" but
    // belongs to "/", and "/mnt/diskette" belongs to "/mnt". Of the two mounts at "/mnt/disk" the
    // later entry, 4, wins, since it covers the earlier one.
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"/", 1}, {"/home/me", 1}, {"/mnt", 2}, {"/mntx/file", 1}, {"/mnt/diskette", 2},
        {"/mnt/disk", 4}, {"/mnt/disk/a/b", 4}};
    for (const auto& [path, id] : cases) {
        const MountEntry* found = MountInfo::holding(table, path);
        ASSERT_TRUE(found) << path;
        EXPECT_EQ(found->mountID, id) << path;
    }
    // A table without "/" may hold no mount for a path, so callers have to expect null.
    EXPECT_EQ(MountInfo::holding({at(2, "/mnt")}, "/home"), nullptr);
}

TEST(Env, DefaultsAndUserDirs) {
    test::TempDir home;
    // $HOME is expanded and the trailing slash of "/srv/music/" is dropped. Documents has no line
    // here and keeps its default too.
    home.write(".config/user-dirs.dirs",
               "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\nXDG_MUSIC_DIR=\"/srv/music/\"\n"
               "XDG_VIDEOS_DIR=relative\n");
    Env env = Env::make(home.path(), "", "", "", "", "", "/opt/share::relative:/usr/share");
    EXPECT_EQ(env.dataHome, home.path() + "/.local/share");
    EXPECT_EQ(env.configHome, home.path() + "/.config");
    EXPECT_EQ(env.appDataFolder(), home.path() + "/.local/share/Quillmere");
    // Empty and relative entries are dropped from the colon-separated list, and the rest keep
    // their order.
    EXPECT_EQ(env.dataDirs, (std::vector<std::string>{"/opt/share", "/usr/share"}));
    EXPECT_EQ(env.userDirs.download, home.path() + "/Telechargements");
    EXPECT_EQ(env.userDirs.music, "/srv/music");
    EXPECT_EQ(env.userDirs.videos, home.path() + "/Videos") << "a malformed line keeps the default";
    EXPECT_EQ(env.userDirs.documents, home.path() + "/Documents");

    Env custom = Env::make("/h", "/d", "relative-config");
    EXPECT_EQ(custom.dataHome, "/d");
    EXPECT_EQ(custom.configHome, "/h/.config") << "relative XDG values are ignored";
    EXPECT_EQ(custom.dataDirs, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

TEST(FileRead, FilesLinksAndNumbers) {
    test::TempDir dir;
    dir.write("n", "  42\nrest");
    dir.write("text", "hello");
    // Leading blanks are skipped, and reading stops after the number, so the second line does no
    // harm.
    EXPECT_EQ(FileRead::integer(dir / "n"), 42);
    EXPECT_EQ(FileRead::file(dir / "text"), "hello");
    EXPECT_FALSE(FileRead::file(dir / "missing"));
    // A unit after the number is allowed, but text that does not start with a number gives
    // nothing.
    EXPECT_EQ(Text::parseInt("-17 kB"), -17);
    EXPECT_FALSE(Text::parseInt("kB"));
    // This is beyond the signed 64-bit range, so parsing it by way of int64_t would fail.
    EXPECT_EQ(Text::parseUInt("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(Text::parseDouble("0.25 x"), 0.25);
    EXPECT_EQ(Text::trim("  a b \n"), "a b");
}

// Anything but a regular file reads as absent at once: a FIFO would block the open until a
// writer came, a device would be read (or acted on) as if it were the file.
TEST(FileRead, OnlyRegularFilesAreRead) {
    test::TempDir dir;
    const std::string regular = dir.write("regular", "text");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(regular, dir / "link-to-regular");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    // Reading /dev/zero never reaches an end, so only the size cap would stop a reader that let it
    // through.
    std::filesystem::create_symlink("/dev/zero", dir / "link-to-device");
    dir.mkdir("folder");
    struct Case {
        std::string name;
        FileRead::Links links;
        std::optional<std::string> expected;
    };
    using enum FileRead::Links;
    // With follow, the link's target decides; with refuse, even a link to a regular file reads as
    // absent.
    for (const auto& c : std::vector<Case>{{"regular", refuse, "text"},
                                           {"fifo", follow, std::nullopt},
                                           {"folder", follow, std::nullopt},
                                           {"link-to-regular", follow, "text"},
                                           {"link-to-regular", refuse, std::nullopt},
                                           {"link-to-fifo", follow, std::nullopt},
                                           {"link-to-device", follow, std::nullopt}})
        EXPECT_EQ(FileRead::file(dir / c.name, 4096, c.links), c.expected) << c.name;
    EXPECT_FALSE(FileRead::firstLine(dir / "fifo"));
    // A file longer than the cap is cut short, not refused, so a result as long as the cap may be
    // incomplete.
    EXPECT_EQ(FileRead::file(regular, 2), "te") << "capped";
}

// A listing that cannot be made still closes the descriptor it was handed, and says why.
TEST(UniqueDir, AdoptTakesTheDescriptorEitherWay) {
    test::TempDir dir;
    dir.write("file", "x");
    const int fileFd = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fileFd, 0);
    // Cleared first, so that the ENOTDIR below can only come from adopt, which must also keep it
    // intact while closing the descriptor.
    errno = 0;
    EXPECT_FALSE(UniqueDir::adopt(fileFd));
    EXPECT_EQ(errno, ENOTDIR);
    // F_GETFD fails on a closed descriptor. Nothing may open a file in between, as the kernel
    // would hand out the same number again.
    EXPECT_EQ(::fcntl(fileFd, F_GETFD), -1) << "closed on failure";
    EXPECT_FALSE(UniqueDir::adopt(-1));

    const int folderFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        const UniqueDir listing = UniqueDir::adopt(folderFd);
        ASSERT_TRUE(listing);
        // The listing uses the very descriptor it was given, not a duplicate, so the caller must
        // not close it as well.
        EXPECT_EQ(::dirfd(listing.get()), folderFd);
    }
    EXPECT_EQ(::fcntl(folderFd, F_GETFD), -1) << "closed with the listing";
}

TEST(Sysctl, BootTimeFromProcStat) {
    test::TempDir root;
    root.write("proc/stat", "cpu  1 2 3 4\nbtime 1700000000\nprocesses 5\n");
    EXPECT_EQ(Sysctl::bootTime(FsRoot{root.path()}), 1700000000.0);
    EXPECT_FALSE(Sysctl::bootTime(FsRoot{root / "none"}));
    auto real = Sysctl::bootTime();
    ASSERT_TRUE(real);
    EXPECT_LT(*real, Clock::now());
    EXPECT_EQ(MachTime::seconds(0), 0);
    // Converting ticks to seconds and back gives 100 whatever the length of a tick on this
    // machine.
    EXPECT_DOUBLE_EQ(MachTime::seconds(100) * 1e9 / MachTime::nanosPerTick(), 100);
}

TEST(Hex, UnescapeBackslashXTurnsWholeEscapesIntoBytes) {
    // Only a backslash, an x and two hex digits of either case make an escape; anything less stays
    // as written. A decoded byte such as \xff need not be valid UTF-8.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"My\\x20Disk", "My Disk"}, {"\\x2d\\x2D", "--"}, {"a\\xzz", "a\\xzz"}, {"cut\\x4", "cut\\x4"},
        {"back\\slash", "back\\slash"}, {"\\xff", "\xff"}, {"end\\x41", "endA"}, {"", ""}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(Hex::unescapeBackslashX(text), expected) << text;
}

TEST(VolumeNames, LabelFromByLabelLinks) {
    test::TempDir root;
    root.mkdir("dev/disk/by-label");
    // The link's name is the label and its target the device. No sdb1 is created under this root,
    // so the lookup must work from the link's text without needing the target to exist.
    std::filesystem::create_symlink("../../sdb1", root / "dev/disk/by-label/My\\x20Photos");
    std::filesystem::create_symlink("../../sda2", root / "dev/disk/by-label/system");
    FsRoot fx{root.path()};
    EXPECT_EQ(VolumeNames::label("/dev/sdb1", fx), "My Photos");
    EXPECT_FALSE(VolumeNames::label("/dev/sdc1", fx));
    EXPECT_EQ(VolumeNames::displayName("/media/u/stick", "/dev/sdb1", fx), "My Photos");
    EXPECT_EQ(VolumeNames::displayName("/", "/dev/vda", fx), "Startup Disk");
    // With no label for the device, the last component of the mount point is used, without its
    // trailing slash.
    EXPECT_EQ(VolumeNames::displayName("/media/u/stick/", "/dev/sdz", fx), "stick");
}

// A toolkit that keeps text in UTF-16 hands a name that is not UTF-8 back with U+FFFD for its
// bad bytes; the path on disk is found again, when one entry of each folder reads that way.
TEST(ShownPath, FindsThePathANameWithoutItsBytesStandsFor) {
    test::TempDir dir;
    // Made canonical because results are compared as text, and the temp folder's own path may run
    // through a link.
    const std::string base = std::filesystem::canonical(dir.path()).string();
    const std::string latin = base + "/caf\xE9/r\xE9sum\xE9s";
    std::filesystem::create_directories(latin);
    std::filesystem::create_directories(base + "/plain");
    std::filesystem::create_directories(base + "/twins/a\xE9");
    std::filesystem::create_directories(base + "/twins/a\xE8");
    // Each lone \xE9 byte shows as one U+FFFD. Two components are damaged, so the second can be
    // looked up only once the first is recovered.
    const std::string shown = base + "/caf\uFFFD/r\uFFFDsum\uFFFDs";
    EXPECT_EQ(ShownPath::recover(shown), latin);
    EXPECT_EQ(ShownPath::recover(base + "/plain"), base + "/plain") << "a path that exists stays";
    EXPECT_EQ(ShownPath::recover(base + "/twins/a\uFFFD"), base + "/twins/a\uFFFD") << "two could be meant: none is";
    // A failed recovery returns the input as it was, so the result alone does not tell a caller
    // that the path exists.
    EXPECT_EQ(ShownPath::recover(base + "/missing/\uFFFD"), base + "/missing/\uFFFD");
}
