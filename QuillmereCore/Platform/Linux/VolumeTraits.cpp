#include "Platform/Linux/VolumeTraits.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/TextLines.h"
#include "Platform/Linux/UniqueFd.h"

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U // Linux 6.8
#endif

namespace quillmere::VolumeTraits {

namespace {

constexpr uint64_t kFuse = 0x65735546;

uint32_t littleEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The serial a FAT or exFAT volume keeps, as blkid and udev write it: "1A2B-3C4D".
std::string dosSerial(uint32_t serial) { return fmt::format("{:04X}-{:04X}", serial >> 16, serial & 0xFFFF); }

// The mount a descriptor is on, by its mount id as statx gives it. Looked at without asking a FUSE
// daemon: the id is the kernel's, not the file's.
std::optional<MountEntry> mountOf(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    for (auto& entry : MountInfo::read())
        if (static_cast<uint64_t>(entry.mountID) == sx.stx_mnt_id) return std::move(entry);
    return std::nullopt;
}

// The first sector of a device or image; absent where it can't be read (a device is root's). Never
// waited on: a FIFO or anything but a device or a file is no volume.
std::optional<Source> bootSectorOf(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) return std::nullopt;
    char sector[512];
    if (::pread(fd.get(), sector, sizeof sector, 0) != static_cast<ssize_t>(sizeof sector)) return std::nullopt;
    return fromBootSector(std::string_view(sector, sizeof sector));
}

// The name /dev/disk/by-uuid gives the block device.
std::optional<std::string> uuidLinkOf(dev_t device) {
    const UniqueDir dir = UniqueDir::adopt(::open("/dev/disk/by-uuid", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (dir) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        struct stat st {};
        if (entry->d_name[0] != '.' && ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == device)
            return std::string(entry->d_name);
    }
    return std::nullopt;
}

// What the mount's source holds: udev's word on a block device where it has one (a desktop user
// may read it where the device itself is root's), else the device's or image's first sector, else
// the name /dev/disk/by-uuid gives the device.
std::optional<Source> sourceOf(const MountEntry& mount) {
    if (!mount.source.starts_with('/')) return std::nullopt;
    struct stat st {};
    const bool device = ::stat(mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
    if (device)
        if (auto entry = FileRead::file(fmt::format("/run/udev/data/b{}:{}", major(st.st_rdev), minor(st.st_rdev)), 1 << 16))
            if (auto source = fromUdev(*entry)) return source;
    if (auto source = bootSectorOf(mount.source)) return source;
    if (!device) return std::nullopt;
    if (auto uuid = uuidLinkOf(st.st_rdev)) return Source{.serial = std::move(*uuid)};
    return std::nullopt;
}

// One mounted volume while it stays mounted; see learned().
struct Key {
    uint64_t mount = 0;
    uint64_t device = 0;
    std::string line; // the mount's type, source and options, where its id may be handed out again

    auto operator<=>(const Key&) const = default;
};

std::optional<Key> keyOf(int fd) {
    struct statx sx {};
    const unsigned flags = AT_EMPTY_PATH | AT_STATX_DONT_SYNC;
    if (::statx(fd, "", flags, STATX_MNT_ID_UNIQUE, &sx) != 0) return std::nullopt;
    const uint64_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    if (sx.stx_mask & STATX_MNT_ID_UNIQUE) return Key{.mount = sx.stx_mnt_id, .device = device};
    Key key{.device = device};
    if (auto mount = mountOf(fd)) {
        key.mount = static_cast<uint64_t>(mount->mountID);
        key.line = mount->fsType + ' ' + mount->source + ' ' + mount->superOptions;
    }
    return key;
}

std::mutex volumesLock; // guards volumes
std::map<Key, std::shared_ptr<Learned>> volumes;
// Volumes come and go for as long as the program runs; past this many the long gone are among
// them, and what the rest learned is learned again.
constexpr size_t kVolumesKept = 256;

} // namespace

bool inodeNumbersLast(const struct statfs& fs) {
    constexpr decltype(fs.f_type) kMsdos = 0x4d44, kExfat = 0x2011BAB0, kVboxsf = 0x786f4256;
    return fs.f_type != static_cast<decltype(fs.f_type)>(kFuse) && fs.f_type != kMsdos && fs.f_type != kExfat &&
           fs.f_type != kVboxsf;
}

bool onFuse(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == static_cast<decltype(fs.f_type)>(kFuse);
}

bool inodeNumbersLast(int fd) {
    const auto volume = describe(fd);
    return !volume || volume->inodeNumbersLast;
}

uint64_t fileSystemId(const struct statfs& fs) {
    uint64_t id = 0;
    static_assert(sizeof(fs.f_fsid) == sizeof(id));
    std::memcpy(&id, &fs.f_fsid, sizeof(id));
    return id;
}

std::optional<Volume> describe(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return std::nullopt;
    Volume volume{.fileSystemType = static_cast<uint64_t>(fs.f_type),
                  .fileSystemId = fileSystemId(fs),
                  .inodeNumbersLast = inodeNumbersLast(fs)};
    const bool fuse = volume.fileSystemType == kFuse;
    // Most disk file systems derive their id from their UUID: it names the volume already.
    if (!fuse && volume.inodeNumbersLast && volume.fileSystemId != 0) return volume;
    const auto mount = mountOf(fd);
    const auto source = mount ? sourceOf(*mount) : std::nullopt;
    if (!source) return volume;
    if (!source->serial.empty()) volume.serial = source->serial;
    // ntfs-3g hands on the numbers NTFS keeps in its file table.
    if (fuse && source->fileSystem == "ntfs") volume.inodeNumbersLast = true;
    return volume;
}

std::optional<Source> fromBootSector(std::string_view sector) {
    if (sector.size() < 512 || static_cast<unsigned char>(sector[510]) != 0x55 ||
        static_cast<unsigned char>(sector[511]) != 0xAA)
        return std::nullopt;
    if (sector.substr(3, 8) == "EXFAT   ") return Source{.fileSystem = "exfat", .serial = dosSerial(littleEndian32(sector, 100))};
    if (sector.substr(3, 8) == "NTFS    ")
        return Source{.fileSystem = "ntfs",
                      .serial = fmt::format("{:08X}{:08X}", littleEndian32(sector, 76), littleEndian32(sector, 72))};
    // FAT32's extended boot record lies further in than FAT12's and FAT16's; 0x29 marks one that
    // holds a serial.
    if (sector.substr(82, 5) == "FAT32")
        return Source{.fileSystem = "vfat", .serial = sector[66] == 0x29 ? dosSerial(littleEndian32(sector, 67)) : ""};
    if (sector.substr(54, 3) == "FAT")
        return Source{.fileSystem = "vfat", .serial = sector[38] == 0x29 ? dosSerial(littleEndian32(sector, 39)) : ""};
    return std::nullopt;
}

std::optional<Source> fromUdev(std::string_view entry) {
    Source source;
    TextLines::forEach(entry, [&](std::string_view line) {
        if (line.starts_with("E:ID_FS_TYPE=")) source.fileSystem = line.substr(13);
        else if (line.starts_with("E:ID_FS_UUID=")) source.serial = line.substr(13);
    });
    if (source.fileSystem.empty()) return std::nullopt;
    return source;
}

std::shared_ptr<Learned> learned(int fd) {
    const auto key = keyOf(fd);
    if (!key) return std::make_shared<Learned>();
    std::lock_guard lock(volumesLock);
    if (volumes.size() >= kVolumesKept && !volumes.contains(*key)) volumes.clear();
    auto& known = volumes[*key];
    if (!known) known = std::make_shared<Learned>();
    return known;
}

} // namespace quillmere::VolumeTraits
