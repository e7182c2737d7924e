#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeTraits.h"
#include "support/FuseVolumes.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A first sector with `text` written at each offset and the boot signature, unless left out.
std::string sector(const std::vector<std::pair<size_t, std::string>>& parts, bool signed_ = true) {
    std::string bytes(512, '\0');
    for (const auto& [at, text] : parts) bytes.replace(at, text.size(), text);
    if (signed_) bytes.replace(510, 2, "\x55\xAA");
    return bytes;
}

// What blkid says of the image's UUID, which udev names /dev/disk/by-uuid after.
std::string blkidUUID(const std::string& image) {
    std::string out;
    if (FILE* pipe = ::popen(("PATH=/usr/sbin:/sbin:$PATH blkid -p -s UUID -o value '" + image + "'").c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

UniqueFd openedFolder(const std::string& path) { return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

} // namespace

TEST(VolumeTraits, ReadsTheSerialASourceGives) {
    struct Case {
        const char* label;
        std::string bytes;
        std::optional<VolumeTraits::Source> source;
    };
    const std::string exfatSerial("\x55\xFF\xAB\x6F", 4); // 0x6FABFF55, little-endian
    const std::string ntfsSerial("\x8B\xBC\xA6\x4F\x64\xA0\x2A\x39", 8);
    const std::string fatSerial("\x86\x42\xB2\xBC", 4);
    const std::vector<Case> cases{
        {"exFAT", sector({{3, "EXFAT   "}, {100, exfatSerial}}), VolumeTraits::Source{"exfat", "6FAB-FF55"}},
        {"NTFS", sector({{3, "NTFS    "}, {72, ntfsSerial}}), VolumeTraits::Source{"ntfs", "392AA0644FA6BC8B"}},
        {"FAT16", sector({{3, "mkfs.fat"}, {38, "\x29"}, {39, fatSerial}, {54, "FAT16   "}}),
         VolumeTraits::Source{"vfat", "BCB2-4286"}},
        {"FAT32", sector({{3, "mkfs.fat"}, {66, "\x29"}, {67, fatSerial}, {82, "FAT32   "}}),
         VolumeTraits::Source{"vfat", "BCB2-4286"}},
        {"FAT without a serial", sector({{3, "MSDOS5.0"}, {54, "FAT12   "}}), VolumeTraits::Source{"vfat", ""}},
        {"no boot signature", sector({{3, "EXFAT   "}, {100, exfatSerial}}, false), std::nullopt},
        {"another file system", sector({{3, "\x90\x90\x90"}}), std::nullopt},
        {"cut short", sector({{3, "EXFAT   "}}).substr(0, 200), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(VolumeTraits::fromBootSector(c.bytes), c.source) << c.label;

    EXPECT_EQ(VolumeTraits::fromUdev("S:disk/by-uuid/1A2B-3C4D\nE:ID_FS_UUID=1A2B-3C4D\nE:ID_FS_TYPE=vfat\n"),
              (VolumeTraits::Source{"vfat", "1A2B-3C4D"}));
    EXPECT_EQ(VolumeTraits::fromUdev("E:ID_FS_TYPE=ntfs"), (VolumeTraits::Source{"ntfs", ""}));
    EXPECT_EQ(VolumeTraits::fromUdev("E:ID_FS_UUID=1A2B-3C4D\nE:ID_PART_TABLE_TYPE=dos\n"), std::nullopt)
        << "a whole disk with partitions holds no file system";
}

// A stick through FUSE is known by the serial its source gives, as /dev/disk/by-uuid names it;
// exFAT and FAT number their files afresh, NTFS through ntfs-3g keeps the numbers. What a volume
// lacks is learned by its first move and shared by every descriptor on it.
TEST(VolumeTraits, KnowsAVolumeThroughFuseAndLearnsWhatItLacks) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        dir.path(),
        [&](test::FuseVolume kind, const std::string& volume) {
            test::ChildChecks check{.label = test::nameOf(kind)};
            const auto described = [&] {
                const UniqueFd fd = openedFolder(volume);
                return VolumeTraits::describe(fd.get());
            }();
            check(described.has_value(), "described");
            if (!described) return check.status();
            check(described->inodeNumbersLast == (kind == test::FuseVolume::ntfs), "whether inode numbers last");
            // fusefat names no device or image as its source.
            const std::string uuid = blkidUUID(dir / (std::string(test::nameOf(kind)) + ".img"));
            check(kind == test::FuseVolume::fat ? !described->serial
                                                : !uuid.empty() && described->serial == uuid,
                  "the serial as blkid reads it: " + described->serial.value_or("none") + " for " + uuid);

            std::ofstream(volume + "/a.txt") << "a";
            std::filesystem::create_directory(volume + "/to");
            const UniqueFd from = openedFolder(volume), to = openedFolder(volume + "/to"), here = openedFolder(dir.path());
            const auto learned = VolumeTraits::learned(to.get());
            check(learned == VolumeTraits::learned(from.get()), "one volume, one record");
            check(learned != VolumeTraits::learned(here.get()), "another volume, another");
            check(SafeRename::move(from.get(), "a.txt", to.get(), "a.txt") == 0, "moved");
            using Seen = VolumeTraits::Learned::Seen;
            check(learned->noReplaceRename != Seen::yes, "no no-replace rename through these daemons");
            check(learned->linksKeepNumber == (kind == test::FuseVolume::ntfs ? Seen::yes : Seen::no),
                  "links where the volume has them");
            check(SafeRename::move(to.get(), "a.txt", from.get(), "a.txt") == 0, "moved back the way learned");
            return check.status();
        },
        skipped, {test::FuseVolume::exfat, test::FuseVolume::fat, test::FuseVolume::ntfs});
    if (runs.empty()) GTEST_SKIP() << skipped;
    if (!skipped.empty()) std::fprintf(stderr, "not tried: %s\n", skipped.c_str());
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// On a desktop the user may not read the stick's device: what udev says of it names it, else the
// link /dev/disk/by-uuid gives the device (here made in a /run and a /dev of the test's own).
TEST(VolumeTraits, AStickWhoseDeviceIsRootsIsKnownByUdevsName) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        dir.path(),
        [&](test::FuseVolume kind, const std::string& volume) {
            test::ChildChecks check{.label = test::nameOf(kind)};
            struct stat loop {};
            const auto mount = [&] {
                for (const auto& entry : MountInfo::read())
                    if (entry.mountPoint == volume) return entry;
                return MountEntry{};
            }();
            if (::stat(mount.source.c_str(), &loop) != 0 || !S_ISBLK(loop.st_mode)) return 20;
            // Opened first: the way there is root's.
            const UniqueFd fd = openedFolder(volume);
            auto seenByTheUser = [&] {
                return test::asOrdinaryUser([&] {
                    const auto described = VolumeTraits::describe(fd.get());
                    if (!described) return 1;
                    if (!described->serial) return 2;
                    return *described->serial == "1A2B-3C4D" ? 0 : 3;
                });
            };
            check(::mount("run", "/run", "tmpfs", 0, "mode=0755") == 0, "a /run of its own");
            std::filesystem::create_directories("/run/udev/data");
            std::ofstream(fmt::format("/run/udev/data/b{}:{}", major(loop.st_rdev), minor(loop.st_rdev)))
                << "E:ID_FS_UUID=1A2B-3C4D\nE:ID_FS_TYPE=exfat\n";
            check(seenByTheUser() == 0, "named as udev names it");

            check(::umount("/run") == 0 && ::mount("dev", "/dev", "tmpfs", 0, "mode=0755") == 0, "a /dev of its own");
            check(::mknod(mount.source.c_str(), S_IFBLK | 0600, loop.st_rdev) == 0, "the device, root's");
            std::filesystem::create_directories("/dev/disk/by-uuid");
            std::filesystem::create_symlink("../.." + mount.source.substr(4), "/dev/disk/by-uuid/1A2B-3C4D");
            check(seenByTheUser() == 0, "named as its link in /dev/disk/by-uuid");
            return check.status();
        },
        skipped, {test::FuseVolume::exfat});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// A disk volume's own id stands for it: nothing more is read, and its numbers last.
TEST(VolumeTraits, ADiskVolumeIsKnownByItsId) {
    test::TempDir dir;
    const UniqueFd fd = openedFolder(dir.path());
    const auto described = VolumeTraits::describe(fd.get());
    ASSERT_TRUE(described);
    EXPECT_TRUE(described->inodeNumbersLast);
    if (described->fileSystemId != 0) {
        EXPECT_EQ(described->serial, std::nullopt);
    }
}

// A volume is asked what it is once per mount: with its driver stopped afterwards, every question
// about it is answered from what was learned, where asking the volume would wait until it answers
// again. Each descriptor on the mount names the same mount; mounted again, it is another one, also
// where the kernel hands mount ids out again (before 6.8).
TEST(VolumeTraits, AVolumeIsAskedOncePerMount) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        dir.path(),
        [&](test::FuseVolume kind, const std::string& volume, test::FuseMount& mount) {
            test::ChildChecks check{.label = test::nameOf(kind)};
            for (const bool unique : {true, false}) {
                VolumeTraits::askUniqueMountIds = unique;
                const std::string ids = unique ? "unique mount ids: " : "mount ids handed out again: ";
                std::filesystem::create_directories(volume + "/sub");
                const UniqueFd top = openedFolder(volume), sub = openedFolder(volume + "/sub");
                const uint32_t key = VolumeTraits::mountKey(top.get());
                check(key != 0 && VolumeTraits::mountKey(sub.get()) == key, ids + "one mount, one key");
                const auto described = VolumeTraits::describe(top.get());
                const auto learned = VolumeTraits::learned(top.get());

                mount.stopAnswering();
                enum Answer { waiting, same, other };
                std::atomic<int> answer = waiting;
                std::thread asking([&] {
                    const bool alike = VolumeTraits::describe(sub.get()) == described && VolumeTraits::onFuse(sub.get()) &&
                                       VolumeTraits::describe(sub.get())->inodeNumbersLast == (kind == test::FuseVolume::ntfs) &&
                                       VolumeTraits::learned(sub.get()) == learned && VolumeTraits::mountKey(sub.get()) == key;
                    answer = alike ? same : other;
                });
                // Far longer than an answer from memory takes; asking the stopped driver never ends.
                for (int i = 0; i < 2000 && answer == waiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                check(answer == same, ids + "answered as before from what was learned, the driver stopped");
                mount.answerAgain();
                asking.join();

                check(mount.remount(), "plugged in again");
                const UniqueFd again = openedFolder(volume);
                const uint32_t now = VolumeTraits::mountKey(again.get());
                check(now != 0 && now != key, ids + "mounted again, another mount");
                check(VolumeTraits::learned(again.get()) != learned, ids + "learned afresh");
            }
            return check.status();
        },
        skipped, test::kEveryFuseVolume);
    if (runs.empty()) GTEST_SKIP() << skipped;
    if (!skipped.empty()) std::fprintf(stderr, "not tried: %s\n", skipped.c_str());
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}
