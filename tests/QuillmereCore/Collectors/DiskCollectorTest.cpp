/*
 * Checks how Linux disk data turns into byte counters and a list of volumes. Fixture cases pass
 * kMachine as the file system root and a capacity reader answering from a map, so the mounts come
 * from files and the sizes from the test. The steps below the collector are also checked apart:
 * parsing diskstats and the mount table, the statvfs arithmetic, the ejectable flag, and the
 * filtering, naming and sorting of volumes. One case stops a FUSE mount from answering and watches
 * the state WorkApart keeps for the process; the last compares the list with the running machine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <map>

#include <sys/statvfs.h>
#include <unistd.h>

#include "Collectors/DiskCollector.h"
#include "Platform/Linux/BlockDevices.h"
#include "Platform/Linux/DiskStats.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/MountedVolumes.h"
#include "Platform/Linux/WorkApart.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

const FsRoot kMachine{std::string(QUILLMERE_FIXTURES) + "/disks/loop-and-bind"};
constexpr uint64_t GB = 1000000000;

// Capacities by mount point, as statvfs would report them under the fixture.
CapacityReader capacities(std::map<std::string, FsCapacity> byMountPoint) {
    // The map is moved into the closure, so the returned reader owns its data and can outlive this
    // call.
    return [byMountPoint = std::move(byMountPoint)](const std::string& path) -> std::optional<FsCapacity> {
        // Paths arrive with the fixture root in front, which is cut off by length alone, so this
        // reader works for kMachine and no other root. The fixture root itself leaves an empty
        // string, which stands for "/".
        std::string mountPoint = path.substr(kMachine.path.size());
        if (mountPoint.empty()) mountPoint = "/";
        auto it = byMountPoint.find(mountPoint);
        // No entry means the mount point could not be measured; the collector then has to drop the
        // volume.
        if (it == byMountPoint.end()) return std::nullopt;
        return it->second;
    };
}

} // namespace

TEST(DiskCollector, CountsWholePhysicalDisksOnly) {
    // sda, sdb and sr0; not the loop device (its file lives on sda), the partitions, the
    // device-mapper volume on top of sda2 nor zram.
    auto c = DiskCollector::counters(kMachine);
    ASSERT_TRUE(c);
    // Diskstats counts in units of 512 bytes whatever the block size of the device: 2,063,000
    // sectors read make 1,056,256,000 bytes. The written sum has two terms for three disks,
    // because one of them adds nothing.
    EXPECT_EQ(c->read, (2000000u + 60000u + 3000u) * 512u);
    EXPECT_EQ(c->written, (1000000u + 8000u) * 512u);
    EXPECT_EQ(DiskCollector::counters(FsRoot{"/nonexistent"}), std::nullopt);
}

TEST(DiskStats, ParsesSectorFields) {
    // After the name come reads, merged reads, sectors read and milliseconds, then the same four
    // for writes, so 300 and 700 are the third and seventh figures. The dm-0 line carries the
    // extra fields of newer kernels and must still parse.
    auto entries = DiskStats::parse(" 259 0 nvme0n1 1 2 300 4 5 6 700 8 9 10 11\n"
                                    "   8 0 sda 1 2 3\n"
                                    " 253 0 dm-0 1 0 5 0 1 0 6 0 0 0 0 0 0 0 0 0 0\n");
    ASSERT_EQ(entries.size(), 2u) << "a short line is skipped";
    EXPECT_EQ(entries[0], (DiskStatsEntry{.major = 259, .minor = 0, .name = "nvme0n1", .sectorsRead = 300,
                                          .sectorsWritten = 700}));
    // A name that is really a relative path must not pass as a disk.
    EXPECT_FALSE(DiskStats::isPhysicalDisk("../..", kMachine));
}

TEST(DiskCollector, VolumesOfAMachineWithLoopAndBindMounts) {
    // The root file system keeps 25 GB for root: neither used nor available.
    auto volumes = DiskCollector::volumes(
        kMachine, capacities({{"/", {.total = 500 * GB, .available = 120 * GB, .used = 355 * GB}},
                              {"/boot/efi", {.total = 1 * GB, .available = 1 * GB}},
                              {"/srv/shared", {.total = 500 * GB, .available = 120 * GB, .used = 355 * GB}},
                              {"/mnt/disk image", {.total = 2 * GB, .available = 1 * GB, .used = 1 * GB}},
                              {"/run/media/ana/Photos", {.total = 64 * GB, .available = 60 * GB, .used = 4 * GB}},
                              {"/run/media/ana/DVD", {.total = 4 * GB, .available = 0, .used = 4 * GB}}}));
    // The root comes first although "Startup Disk" would sort after "Photos"; the rest follow in
    // byte order, capitals before "disk image". /boot/efi and /srv/shared were given capacities
    // above, so their absence here comes from the choice of mounts and not from a failed
    // measurement. "Holiday 2019" is mounted at a folder called DVD, which shows that a name need
    // not come from the mount point.
    const std::vector<VolumeInfo> expected{
        {.name = "Startup Disk", .mountPoint = "/", .fileSystem = "ext4", .total = 500 * GB,
         .available = 120 * GB, .isInternal = true, .isRoot = true, .isEjectable = false, .usedSpace = 355 * GB},
        {.name = "Holiday 2019", .mountPoint = "/run/media/ana/DVD", .fileSystem = "iso9660", .total = 4 * GB,
         .available = 0, .isInternal = false, .isRoot = false, .isEjectable = true, .usedSpace = 4 * GB},
        {.name = "Photos", .mountPoint = "/run/media/ana/Photos", .fileSystem = "exfat", .total = 64 * GB,
         .available = 60 * GB, .isInternal = false, .isRoot = false, .isEjectable = true, .usedSpace = 4 * GB},
        {.name = "disk image", .mountPoint = "/mnt/disk image", .fileSystem = "ext4", .total = 2 * GB,
         .available = 1 * GB, .isInternal = true, .isRoot = false, .isEjectable = false, .usedSpace = 1 * GB},
    };
    // The bind mounts of the root file system (/srv/shared, /var/lib/docker) are the root
    // volume again; /boot/efi, /snap, /run, /proc and the sshfs mount are not volumes.
    EXPECT_EQ(volumes, expected);
    EXPECT_EQ(volumes[0].used(), 355 * GB);
    // The 25 GB kept for root are left out of the divisor: 355 / (355 + 120) is about 0.75, where
    // 355 / 500 would give 0.71.
    EXPECT_DOUBLE_EQ(volumes[0].usedFraction(), 355.0 / 475) << "as df's Use%, not used ÷ total";
}

TEST(MountedVolumes, CapacityAsDfReportsIt) {
    // The inputs are raw statvfs fields. Expected amounts are block counts times the unit, with
    // used taken from bfree and available from bavail: 1000 blocks with 300 free and 250 available
    // give 700 × 4096 = 2867200 used and 250 × 4096 = 1024000 available, hence a fraction of 700 /
    // 950.
    struct Case {
        std::string what;
        unsigned long bsize, frsize;
        fsblkcnt_t blocks, bfree, bavail;
        FsCapacity expected;
        double usedFraction;
    };
    constexpr uint64_t max = UINT64_MAX;
    // The later rows hold the edges. With 150 of 100 blocks free, used stops at 0 instead of
    // wrapping around, while available stays at 150 × 4096. 2^40 blocks of 2^40 bytes exceed 64
    // bits and give the largest value. An empty volume has a fraction of 0, not a division by
    // zero.
    for (const auto& c : std::vector<Case>{
             {"stock ext4, 5 % kept for root", 4096, 4096, 1000, 300, 250,
              {.total = 4096000, .available = 1024000, .used = 2867200}, 700.0 / 950},
             {"no reserve (xfs)", 4096, 4096, 1000, 300, 300,
              {.total = 4096000, .available = 1228800, .used = 2867200}, 0.7},
             {"the fragment size is the unit", 65536, 512, 8, 2, 2,
              {.total = 4096, .available = 1024, .used = 3072}, 0.75},
             {"no fragment size: the block size", 1024, 0, 10, 10, 10,
              {.total = 10240, .available = 10240, .used = 0}, 0},
             {"full, only root may write", 4096, 4096, 100, 5, 0,
              {.total = 409600, .available = 0, .used = 389120}, 1},
             {"free above the total", 4096, 4096, 100, 150, 150,
              {.total = 409600, .available = 614400, .used = 0}, 0},
             {"products saturate", 1ul << 40, 1ul << 40, fsblkcnt_t(1) << 40, 0, 0,
              {.total = max, .available = 0, .used = max}, 1},
             {"empty", 4096, 4096, 0, 0, 0, {}, 0},
         }) {
        struct statvfs st {};
        st.f_bsize = c.bsize;
        st.f_frsize = c.frsize;
        st.f_blocks = c.blocks;
        st.f_bfree = c.bfree;
        st.f_bavail = c.bavail;
        const auto capacity = MountedVolumes::capacity(st);
        EXPECT_EQ(capacity, c.expected) << c.what;
        // Feeding the result into VolumeInfo checks that the two halves agree on what used and
        // available mean.
        const VolumeInfo volume{.total = capacity.total, .available = capacity.available, .usedSpace = capacity.used};
        EXPECT_DOUBLE_EQ(volume.usedFraction(), c.usedFraction) << c.what;
    }
}

TEST(DiskCollector, AMountThatCannotBeMeasuredIsLeftOut) {
    // The reader knows "/" alone, so the other volumes of the fixture get no capacity and must
    // disappear without taking the root with them.
    auto volumes = DiskCollector::volumes(kMachine, capacities({{"/", {.total = 10, .available = 5}}}));
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
}

// A stick through FUSE whose driver stopped would keep the measure waiting for as long as it
// doesn't answer: it is left out after the patience, while it answers it is listed as measured.
// The samples after it leave it out without asking it again for a while, where each would give it
// the patience again: the one helper given up on is all that waits. Once it answers and its rest
// is over, it is listed again.
TEST(MountedVolumes, ADiskThroughFuseThatDoesNotAnswerIsLeftOut) {
    test::TempDir dir;
    std::string skipped;
    // The path is made canonical because the mount table lists resolved paths; a temporary
    // directory behind a symlink would otherwise never equal resources.path. Checks inside the
    // callback end up in the status it returns, which is compared with 0 at the end.
    const auto runs = test::onFuseVolumes(
        std::filesystem::canonical(dir.path()),
        [](test::FuseVolume, const std::string& volume, test::FuseMount& mount) {
            test::ChildChecks check{.label = "exFAT"};
            // Takes a full listing with the given patience and picks out the test volume; nullopt
            // means it was left out.
            auto measured = [&](double patience) -> std::optional<VolumeResources> {
                for (auto& resources : MountedVolumes::list({}, MountedVolumes::statfs, patience))
                    if (resources.path == volume) return resources;
                return std::nullopt;
            };
            const auto answering = measured(2);
            check(answering && answering->formatDescription == "fuseblk" && answering->totalCapacity > 0u,
                  "listed as measured while it answers");
            mount.stopAnswering();
            // The guard must not have fired when the samples are done: a mount that answered again
            // by itself would prove nothing about the patience.
            test::AnswersAgainAfter guard(mount, 60);
            const auto start = std::chrono::steady_clock::now();
            // Even if each sample used up its patience of 0.5, the three would stay far below the
            // limit of 20 seconds, which leaves room for a slow machine.
            for (int sample = 0; sample < 3; ++sample) check(!measured(0.5), "left out");
            check(std::chrono::steady_clock::now() - start < std::chrono::seconds(20) && !guard.fired(),
                  "the samples went on without it");
            // Three samples but a single waiting helper: the second and third did not ask the
            // volume again.
            check(WorkApart::waiting() == 1, "asked once");
            mount.answerAgain();
            // The helper ends some time after the mount answers, so the count is polled, with a
            // deadline that keeps a stuck helper from hanging the test.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (WorkApart::waiting() > 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Without this the volume would still be passed over in the next listing, although it
            // answers. The value is shared by the whole process.
            WorkApart::rest = 0; // its rest over, as a while later
            check(measured(2).has_value(), "listed again once it answers");
            return check.status();
        },
        skipped, {test::FuseVolume::exfat});
    // No runs means no FUSE volume could be set up; skipped then holds the reason.
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0);
}

TEST(MountedVolumes, OneEntryPerDeviceUnderItsShortestMountPoint) {
    // Device 8:2 is mounted twice and /data wins as the shorter path. /boot and the mount below
    // /run/user are dropped, but /run/media is kept, and /bootstrap shows that /boot is matched as
    // a whole path component and not as a bare prefix.
    auto mounts = MountInfo::parse("30 1 8:2 /home/u/p /home/u/projects rw - ext4 /dev/sda2 rw\n"
                                   "31 1 8:2 / /data rw - ext4 /dev/sda2 rw\n"
                                   "32 1 8:3 / /boot rw - ext4 /dev/sda3 rw\n"
                                   "33 1 8:4 / /run/media/u/X rw - vfat /dev/sdb1 rw\n"
                                   "34 1 8:5 / /run/user/1000/doc rw - ext4 /dev/sdc1 rw\n"
                                   "35 1 8:6 / /bootstrap rw - xfs /dev/sdd1 rw\n");
    std::vector<std::string> points;
    for (const auto& m : MountedVolumes::select(mounts)) points.push_back(m.mountPoint);
    EXPECT_EQ(points, (std::vector<std::string>{"/data", "/run/media/u/X", "/bootstrap"}));
}

TEST(BlockDevices, EjectableFromSysfs) {
    // SCSI disks have 16 minor numbers apiece, so 8:2 is the second partition of sda and 8:17 the
    // first of sdb. A partition therefore has to be judged by the disk it belongs to.
    EXPECT_FALSE(BlockDevices::isEjectable(8, 2, kMachine)) << "partition of a fixed SATA disk";
    EXPECT_TRUE(BlockDevices::isEjectable(8, 17, kMachine)) << "on a USB bus";
    EXPECT_TRUE(BlockDevices::isEjectable(11, 0, kMachine)) << "a whole removable disk";
    EXPECT_FALSE(BlockDevices::isEjectable(0, 44, kMachine)) << "unknown to sysfs";
}

TEST(DiskCollector, VolumesFromResources) {
    auto one = [](VolumeResources r) { return DiskCollector::volumes(std::vector{std::move(r)}); };
    auto base = [] { return VolumeResources{.path = "/Volumes/Data", .totalCapacity = 1000}; };

    // The larger of the two figures counts, limited to the range from 0 to the total of 1000: 300
    // and 500 give 500, 300 and 5000 give 1000, -5 and -7 give 0. A missing figure is ignored.
    struct Case { std::optional<int64_t> important, available; uint64_t expected; };
    for (const auto& c : std::vector<Case>{{300, 500, 500}, {500, 300, 500}, {300, std::nullopt, 300},
                                           {2000, std::nullopt, 1000}, {300, 5000, 1000}, {-5, -7, 0},
                                           {std::nullopt, 200, 200}}) {
        auto r = base();
        r.availableCapacityForImportantUsage = c.important;
        r.availableCapacity = c.available;
        auto v = one(r);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].available, c.expected) << c.important.value_or(-1) << " " << c.available.value_or(-1);
    }

    // A volume without a total, with a total of 0 or marked as not browsable yields no entry at
    // all.
    auto noTotal = base();
    noTotal.totalCapacity = std::nullopt;
    EXPECT_TRUE(one(noTotal).empty());
    auto zero = base();
    zero.totalCapacity = 0;
    EXPECT_TRUE(one(zero).empty());
    auto hidden = base();
    hidden.isBrowsable = false;
    EXPECT_TRUE(one(hidden).empty());

    auto defaults = one(base());
    EXPECT_EQ(defaults[0].name, "Data") << "the last path component";
    EXPECT_FALSE(defaults[0].isRoot);
    auto slash = base();
    slash.path = "/";
    EXPECT_TRUE(one(slash)[0].isRoot) << "no root flag: mounted at /";
    // An explicit flag wins over the path, even for "/".
    slash.isRootFileSystem = false;
    EXPECT_FALSE(one(slash)[0].isRoot);
}

TEST(DiskCollector, RootFirstThenPlainNameOrder) {
    // The total of 1 matters: a volume with a total of 0 would be dropped before the sorting.
    auto volume = [](std::string name, bool root) {
        return VolumeResources{.path = "/m/" + name, .name = name, .totalCapacity = 1, .isRootFileSystem = root};
    };
    auto list = DiskCollector::volumes(
        std::vector{volume("archive", false), volume("zeta", true), volume("Backup", false), volume("Zulu", false)});
    std::vector<std::string> names;
    for (const auto& v : list) names.push_back(v.name);
    // Plain byte order puts "Zulu" before "archive"; "zeta" leads because it is the root.
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Backup", "Zulu", "archive"}));
}

TEST(DiskCollector, ThisMachine) {
    auto volumes = DiskCollector::volumes();
    struct statvfs st {};
    ASSERT_EQ(statvfs("/", &st), 0);
    // In a container, for example, "/" can be an overlay without a disk of its own.
    if (volumes.empty() || !volumes[0].isRoot) GTEST_SKIP() << "the root file system is not a disk here";
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_EQ(volumes[0].total, static_cast<uint64_t>(st.f_blocks) * st.f_frsize);
    // df's Used, give or take what other programs wrote between the two reads.
    const double used = static_cast<double>(st.f_blocks - st.f_bfree) * static_cast<double>(st.f_frsize);
    // The tolerance is one percent of the volume, so 5 GB on a disk of 500 GB.
    EXPECT_NEAR(static_cast<double>(volumes[0].used()), used, static_cast<double>(volumes[0].total) / 100);
}
