/*
 * Turns the mount table into one resource record per volume. `list` reads the table, `select`
 * reduces it to one mount per device, and each mount left is then measured: by the given reader in
 * this process, or by a helper process when its file system may not answer. The helper's side is
 * `measure`, whose text `measuredApart` parses back, so the order of the three numbers must stay
 * the same in both.
 */
#include "Platform/Linux/MountedVolumes.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <utility>

#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <fmt/format.h>

#include "Platform/Linux/BlockDevices.h"
#include "Platform/Linux/WorkApart.h"
#include "Platform/Linux/VolumeNames.h"
#include "Utilities/Saturating.h"

namespace quillmere::MountedVolumes {

namespace {

// The character after the prefix must be a slash, so "/boot/efi" is under "/boot" but "/bootstrap"
// is not. `folder` has to come without a trailing slash, or its own children would fail that test.
bool isUnder(std::string_view path, std::string_view folder) {
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// The volume's capacity as a helper measures it, or absent when the volume kept it waiting.
std::optional<FsCapacity> measuredApart(const MountEntry& mount, const std::string& path, double patience) {
    // One job goes in, so the front answer is the one for this mount.
    const auto answer =
        WorkApart::run({{.volume = makedev(mount.major, mount.minor), .kind = kMeasure, .input = {{"path", path}}}}, patience)
            .front()
            .answer;
    if (!answer) return std::nullopt;
    std::istringstream fields(*answer);
    FsCapacity measured;
    // `measure` sends an empty text when statvfs failed. Reading the first number then fails, and
    // the mount counts as unmeasured, just as when no answer came.
    if (!(fields >> measured.total >> measured.available >> measured.used)) return std::nullopt;
    return measured;
}

} // namespace

// With 1000 blocks of 4096 bytes, 200 free and 150 of them available, total is 4096000, available
// 614400 and used 800 × 4096 = 3276800.
FsCapacity capacity(const struct statvfs& st) {
    const uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    const uint64_t blocks = st.f_blocks;
    // Free is capped at the total because the subtraction below is unsigned: 100 blocks with 120
    // reported free give 0 used instead of wrapping to a huge number.
    const uint64_t free = std::min<uint64_t>(st.f_bfree, blocks);
    return FsCapacity{.total = Saturating::multiply(blocks, unit),
                      .available = Saturating::multiply(st.f_bavail, unit),
                      .used = Saturating::multiply(blocks - free, unit)};
}

std::optional<FsCapacity> statfs(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    return capacity(st);
}

// Throws when the input has no "path" or it isn't a string.
std::string measure(const nlohmann::json& input, const WorkApart::Child&) {
    const auto measured = statfs(input.at("path").get<std::string>());
    return measured ? fmt::format("{} {} {}", measured->total, measured->available, measured->used) : std::string();
}

bool isVolumeType(std::string_view fsType) {
    static constexpr std::array<std::string_view, 16> kept{"ext2",  "ext3",  "ext4", "xfs",   "btrfs",   "f2fs",
                                                           "bcachefs", "zfs", "vfat", "exfat", "ntfs",    "ntfs3",
                                                           "fuseblk", "hfsplus", "iso9660", "udf"};
    for (auto t : kept)
        if (fsType == t) return true;
    return false;
}

bool isHiddenMountPoint(std::string_view mountPoint) {
    // Has to come before the loop, where "/run" would match these mount points too.
    if (isUnder(mountPoint, "/run/media")) return false;
    for (std::string_view folder : {"/boot", "/snap", "/var/snap", "/var/lib", "/run"})
        if (isUnder(mountPoint, folder)) return true;
    return false;
}

std::vector<MountEntry> select(const std::vector<MountEntry>& mounts) {
    // device → index into out
    std::map<std::pair<uint32_t, uint32_t>, size_t> seen;
    std::vector<MountEntry> out;
    for (const auto& m : mounts) {
        // Filtering before the device is looked up lets a volume mounted both at "/var/lib/x" and
        // at "/data" be listed under "/data", although the hidden path may come first or be
        // shorter.
        if (!isVolumeType(m.fsType) || isHiddenMountPoint(m.mountPoint)) continue;
        auto device = std::pair{m.major, m.minor};
        if (auto it = seen.find(device); it != seen.end()) {
            // The shorter mount takes over the slot of the earlier one, so the volume keeps its
            // place in the order and the indexes in `seen` stay right. At equal length the first
            // stays.
            if (m.mountPoint.size() < out[it->second].mountPoint.size()) out[it->second] = m;
            continue;
        }
        seen.emplace(device, out.size());
        out.push_back(m);
    }
    return out;
}

std::vector<VolumeResources> list(const FsRoot& root, const CapacityReader& reader, double patience) {
    std::vector<VolumeResources> out;
    for (const auto& m : select(MountInfo::read(root))) {
        const std::string path = root.join(m.mountPoint);
        // Without a reader nothing is measured, by a helper either, and the list comes out empty.
        // A given reader is not called for a mount that may not answer.
        auto capacity = !reader                              ? std::nullopt
                        : MountInfo::mayNotAnswer(m.fsType) ? measuredApart(m, path, patience)
                                                             : reader(path);
        if (!capacity) continue;
        const bool ejectable = BlockDevices::isEjectable(m.major, m.minor, root);
        const int64_t available = Saturating::pinned(capacity->available);
        out.push_back(VolumeResources{.path = m.mountPoint,
                                      .name = VolumeNames::displayName(m.mountPoint, m.source, root),
                                      .totalCapacity = capacity->total,
                                      .availableCapacityForImportantUsage = available,
                                      .availableCapacity = available,
                                      .usedCapacity = capacity->used,
                                      .isInternal = !ejectable,
                                      .isRootFileSystem = m.mountPoint == "/",
                                      .isEjectable = ejectable,
                                      .isBrowsable = std::nullopt,
                                      .formatDescription = m.fsType});
    }
    return out;
}

} // namespace quillmere::MountedVolumes
