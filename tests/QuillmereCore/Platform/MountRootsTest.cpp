#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/UniqueFd.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;

// What is mounted at an entry, whatever the device: a bind mount of a folder or a file of the same
// disk, a volume of its own; a plain folder or file is none. Told by the look's own attribute, and
// alike by the mount table where the kernel keeps no attribute.
TEST(MountRoots, AMountIsToldByItsMountNotItsDevice) {
    test::TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    const int status = test::withPrivateMounts([&] {
        fs::create_directories(base + "/data/inside");
        std::ofstream(base + "/data/notes.txt") << "notes";
        for (const char* folder : {"top/bound", "top/volume", "top/plain"}) fs::create_directories(base + "/" + folder);
        std::ofstream(base + "/top/bound.txt") << "";
        std::ofstream(base + "/top/plain.txt") << "plain";
        if (::mount((base + "/data").c_str(), (base + "/top/bound").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount((base + "/data/notes.txt").c_str(), (base + "/top/bound.txt").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            !test::mountVolume(base + "/top/volume"))
            return 10;
        UniqueFd top(::open((base + "/top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int failed = 0;
        for (const auto& [name, mounted] : std::vector<std::pair<std::string, bool>>{
                 {"bound", true}, {"bound.txt", true}, {"volume", true}, {"plain", false}, {"plain.txt", false}}) {
            struct statx seen {};
            if (lookAt(top.get(), name.c_str(), seen) != 0) return 11;
            if (MountRoots().at(top.get(), name.c_str(), seen) != mounted) failed |= 1;
            // As an older kernel answers: no mount-root attribute at all.
            seen.stx_attributes_mask &= ~static_cast<uint64_t>(STATX_ATTR_MOUNT_ROOT);
            seen.stx_attributes &= ~static_cast<uint64_t>(STATX_ATTR_MOUNT_ROOT);
            if (MountRoots().at(top.get(), name.c_str(), seen) != mounted) failed |= 2;
        }
        return failed;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    EXPECT_EQ(status, 0) << "1: by the attribute, 2: by the table";
}

TEST(MountRoots, MountPointsBelowAFolder) {
    const auto mounts = MountInfo::parse(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:1 /home/u/Data /home/u/proj/build/inner rw - ext4 /dev/sda1 rw\n"
        "3 1 0:40 / /home/u/proj/buildings rw - tmpfs tmpfs rw\n"
        "4 1 0:41 / /home/u/proj/build/a\\040b/deep rw - tmpfs tmpfs rw\n"
        "5 1 0:42 / /home/u/proj/build/inner rw - tmpfs tmpfs rw\n"
        "6 1 0:43 / /home/u/proj/build rw - tmpfs tmpfs rw\n");
    struct Case {
        std::string folder;
        std::vector<std::string> below;
    };
    for (const auto& c : std::vector<Case>{
             {"/home/u/proj/build", {"/home/u/proj/build/inner", "/home/u/proj/build/a b/deep"}},
             {"/home/u/proj/build/inner", {}},
             {"/home/u/proj/buildings", {}},
             {"/home/u/proj",
              {"/home/u/proj/build/inner", "/home/u/proj/buildings", "/home/u/proj/build/a b/deep", "/home/u/proj/build"}},
             {"/", {"/home/u/proj/build/inner", "/home/u/proj/buildings", "/home/u/proj/build/a b/deep",
                    "/home/u/proj/build"}},
         })
        EXPECT_EQ(mountPointsBelow(c.folder, mounts), c.below) << c.folder;
}

namespace {

bool holds(const std::vector<MountEntry>& table, const std::string& point) {
    return std::any_of(table.begin(), table.end(), [&](const MountEntry& mount) { return mount.mountPoint == point; });
}

} // namespace

// The kept table is the same object until something is mounted or unmounted, and then shows it; a
// child made by fork, which shares the open table the kernel marks, never takes a change from its
// parent.
TEST(MountInfo, TheKeptTableFollowsEveryMountAndUnmount) {
    test::TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    fs::create_directories(base + "/first");
    fs::create_directories(base + "/second");
    const int status = test::withPrivateMounts([&] {
        const auto before = MountInfo::current();
        if (MountInfo::current() != before) return 1;
        if (!test::mountVolume(base + "/first")) return 10;
        const auto mounted = MountInfo::current();
        if (mounted == before || !holds(*mounted, base + "/first") || MountInfo::current() != mounted) return 2;

        // Mounted once more, then asked first by a child: the parent still sees the change.
        if (!test::mountVolume(base + "/second")) return 10;
        if (test::inChild([&] { return holds(*MountInfo::current(), base + "/second") ? 0 : 1; }) != 0) return 3;
        if (!holds(*MountInfo::current(), base + "/second")) return 4;

        if (::umount((base + "/first").c_str()) != 0) return 10;
        return holds(*MountInfo::current(), base + "/first") ? 5 : 0;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    EXPECT_EQ(status, 0) << "1: read again unchanged, 2: a mount, 3: in the child, 4: the parent after the child, "
                            "5: an unmount";
}
