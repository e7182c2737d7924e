#include "Platform/Linux/VolumeTraits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <endian.h>
#include <linux/magic.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/TextLines.h"
#include "Platform/Linux/UniqueFd.h"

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
    for (const auto& entry : *MountInfo::current())
        if (static_cast<uint64_t>(entry.mountID) == sx.stx_mnt_id) return entry;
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

// What this process learned of one mount, for as long as it lasts.
struct Known {
    uint32_t key = 0;
    bool renumbers = false; // known by its line: a type whose numbers start afresh at each mount
    Learned learned;
    std::mutex describing; // guards volume
    std::optional<Volume> volume;
};

// A mount known by its line, where the kernel gives no unique id.
struct Line {
    uint64_t mount = 0;
    uint64_t device = 0;
    std::string line; // the mount's type, source and options

    auto operator<=>(const Line&) const = default;
};

// Volumes come and go for as long as the program runs: past this many known, those gone are let
// go (and past kMostMountsKept, still mounted all, the oldest).
constexpr size_t kVolumesKept = 256;

std::mutex knownLock; // guards everything below it
std::map<uint64_t, std::shared_ptr<Known>> byUniqueId;
std::map<Line, std::shared_ptr<Known>> byLine;
// Where only lines tell: the mount id and device looked up since the table last changed.
std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<Known>> byIdAndDevice;
uint32_t lastKey = 0;
std::shared_ptr<const std::vector<MountEntry>> seenTable; // the mount table the maps above were made with
// When each map is next looked through for mounts gone.
size_t sweepUniqueAt = kVolumesKept;
size_t sweepLinesAt = kVolumesKept;
// Keys let go of while their mount may still be there; below `forgottenThrough` all are taken so.
std::set<uint32_t> forgottenKeys;
uint32_t forgottenThrough = 0;

std::shared_ptr<Known> newKnown() {
    auto known = std::make_shared<Known>();
    // Never handed out twice; past what a key holds, a mount is one nothing can be told of.
    if (lastKey < (1u << 24) - 1) known->key = ++lastKey;
    return known;
}

void forget(uint32_t key) {
    if (key == 0 || key <= forgottenThrough) return;
    forgottenKeys.insert(key);
    if (forgottenKeys.size() > kMostMountsKept) {
        forgottenThrough = *forgottenKeys.begin();
        forgottenKeys.erase(forgottenKeys.begin());
    }
}

// Keeps a map of mounts to a size worth holding: once it has grown enough since the last look,
// the mounts `gone` says are no longer there are let go (a unique mount id never comes back, and a
// line gone from the table is another mount if it does), then, past the most kept, the oldest.
template <typename Map, typename Gone> void keepFew(Map& map, size_t& sweepAt, Gone gone) {
    if (map.size() < sweepAt) return;
    std::erase_if(map, [&gone](const auto& entry) { return gone(entry.first); });
    if (map.size() >= kMostMountsKept) {
        std::vector<typename Map::iterator> oldest;
        for (auto at = map.begin(); at != map.end(); ++at) oldest.push_back(at);
        std::sort(oldest.begin(), oldest.end(), [](const auto& a, const auto& b) { return a->second->key < b->second->key; });
        oldest.resize(map.size() - (kMostMountsKept - kVolumesKept));
        for (const auto& at : oldest) {
            forget(at->second->key);
            map.erase(at);
        }
    }
    // Looked through again once it has doubled: a machine with many mounts is not looked through
    // for every new one.
    sweepAt = std::clamp(2 * map.size(), kVolumesKept, kMostMountsKept);
}

// Whether the mount of a unique id is gone from this namespace: statmount knows no such mount.
// Where it can't be asked (seccomp), nothing is taken for gone.
bool uniqueIdGone(uint64_t mount) {
    constexpr long kStatmount = 457; // the same number on every architecture
    struct Request {
        uint32_t size = sizeof(Request);
        uint32_t spare = 0;
        uint64_t mountId = 0;
        uint64_t param = 0; // nothing asked: whether there is such a mount is all
    } request{.mountId = mount};
    alignas(8) char answer[512];
    return ::syscall(kStatmount, &request, answer, sizeof answer, 0) != 0 && errno == ENOENT;
}

// The mount ids and lines of a mount table, as a Line holds them.
std::set<std::pair<uint64_t, std::string>> linesOf(const std::vector<MountEntry>& table) {
    std::set<std::pair<uint64_t, std::string>> lines;
    for (const auto& entry : table)
        lines.emplace(static_cast<uint64_t>(entry.mountID), entry.fsType + ' ' + entry.source + ' ' + entry.superOptions);
    return lines;
}

bool renumbersByType(const std::string& fsType) {
    return fsType.starts_with("fuse") || fsType == "vfat" || fsType == "msdos" || fsType == "exfat" ||
           fsType == "vboxsf";
}

// Takes the mount table as it is now; where it changed since the last look (anything mounted or
// unmounted), what was learned by id and device no longer holds. Called with knownLock held.
const std::vector<MountEntry>& noteTableChanges() {
    auto now = MountInfo::current();
    if (now != seenTable) {
        byIdAndDevice.clear();
        // The same stick mounted again may come back with the same id, device and line, numbering
        // its items from the start: known anew. Where that line is still there, whether it was
        // mounted again can't be told.
        const auto lines = linesOf(*now);
        std::erase_if(byLine, [&lines](const auto& entry) {
            if (!entry.second->renumbers) return false;
            if (lines.contains({entry.first.mount, entry.first.line})) forget(entry.second->key);
            return true;
        });
        seenTable = std::move(now);
    }
    return *seenTable;
}

std::shared_ptr<Known> knownByLine(uint64_t mount, uint64_t device) {
    std::lock_guard lock(knownLock);
    const auto& table = noteTableChanges();
    if (const auto at = byIdAndDevice.find({mount, device}); at != byIdAndDevice.end()) return at->second;
    for (const auto& entry : table) {
        if (static_cast<uint64_t>(entry.mountID) != mount) continue;
        Line line{.mount = mount, .device = device, .line = entry.fsType + ' ' + entry.source + ' ' + entry.superOptions};
        if (!byLine.contains(line)) {
            std::optional<std::set<std::pair<uint64_t, std::string>>> lines; // read only for a sweep
            keepFew(byLine, sweepLinesAt, [&](const Line& kept) {
                if (!lines) lines = linesOf(table);
                return !lines->contains({kept.mount, kept.line});
            });
        }
        auto& known = byLine[line];
        if (!known) {
            known = newKnown();
            known->renumbers = renumbersByType(entry.fsType);
        }
        // Only a shortcut to byLine, made again as it is needed.
        if (byIdAndDevice.size() >= kMostMountsKept) byIdAndDevice.clear();
        byIdAndDevice[{mount, device}] = known;
        return known;
    }
    return nullptr;
}

std::shared_ptr<Known> knownByUniqueId(uint64_t mount) {
    std::lock_guard lock(knownLock);
    if (!byUniqueId.contains(mount)) keepFew(byUniqueId, sweepUniqueAt, uniqueIdGone);
    auto& known = byUniqueId[mount];
    if (!known) known = newKnown();
    return known;
}

// The mount a statx result names. A unique id names one mount for good: the last one asked in
// this thread is kept at hand, as a walk asks of thousands of items on one mount. A reused id is
// told by its line only, and the table is asked each time whether it changed.
std::shared_ptr<Known> knownOf(const struct statx& st) {
    struct Recent {
        uint64_t mount = 0;
        std::shared_ptr<Known> known;
    };
    thread_local Recent recent;
    if (st.stx_mask & ItemIdentity::kMountIdUnique) {
        if (!recent.known || recent.mount != st.stx_mnt_id)
            recent = {.mount = st.stx_mnt_id, .known = knownByUniqueId(st.stx_mnt_id)};
        return recent.known;
    }
    if (!(st.stx_mask & STATX_MNT_ID)) return nullptr;
    return knownByLine(st.stx_mnt_id, makedev(st.stx_dev_major, st.stx_dev_minor));
}

std::shared_ptr<Known> knownOf(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, mountIdMask(), &sx) != 0) return nullptr;
    return knownOf(sx);
}

std::optional<Volume> describeNow(int fd);

} // namespace

bool inodeNumbersLast(const struct statfs& fs) {
    constexpr decltype(fs.f_type) kMsdos = 0x4d44, kExfat = 0x2011BAB0, kVboxsf = 0x786f4256;
    return fs.f_type != static_cast<decltype(fs.f_type)>(kFuse) && fs.f_type != kMsdos && fs.f_type != kExfat &&
           fs.f_type != kVboxsf;
}

bool onFuse(int fd) {
    const auto volume = describe(fd);
    return volume && volume->fileSystemType == kFuse;
}

bool onBtrfs(int fd) {
    const auto volume = describe(fd);
    return volume && volume->fileSystemType == BTRFS_SUPER_MAGIC;
}

uint64_t fileSystemId(const struct statfs& fs) {
    uint64_t id = 0;
    static_assert(sizeof(fs.f_fsid) == sizeof(id));
    std::memcpy(&id, &fs.f_fsid, sizeof(id));
    return id;
}

std::optional<Volume> describe(int fd) {
    const auto known = knownOf(fd);
    if (!known) return describeNow(fd);
    std::lock_guard lock(known->describing);
    // A failure may pass (an interrupted call): only what was read is kept.
    if (!known->volume) known->volume = describeNow(fd);
    return known->volume;
}

namespace {

std::optional<Volume> describeNow(int fd) {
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

} // namespace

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
    auto known = knownOf(fd);
    if (!known) return std::make_shared<Learned>();
    return {known, &known->learned};
}

uint32_t mountKey(const struct statx& st) {
    const auto known = knownOf(st);
    return known ? known->key : 0;
}

uint32_t mountKey(int fd) {
    const auto known = knownOf(fd);
    return known ? known->key : 0;
}

std::optional<struct statx_timestamp> bornApart(int dirfd, const char* name, const struct statx& st) {
    const auto known = knownOf(st);
    if (!known || known->learned.birthAsAttribute == Learned::Seen::no) return std::nullopt;
    // Read through the folder's descriptor: the name is the one the look saw there.
    const std::string path = dirfd == AT_FDCWD ? std::string(name)
                             : name[0] == '\0' ? fmt::format("/proc/self/fd/{}", dirfd)
                                               : fmt::format("/proc/self/fd/{}/{}", dirfd, name);
    uint64_t ticks = 0; // 100 ns since 1601, little-endian
    const ssize_t got = name[0] == '\0' ? ::getxattr(path.c_str(), "system.ntfs_crtime", &ticks, sizeof ticks)
                                        : ::lgetxattr(path.c_str(), "system.ntfs_crtime", &ticks, sizeof ticks);
    if (got != static_cast<ssize_t>(sizeof ticks)) {
        // Only a volume that has no such attribute is taken to keep none; an item gone meanwhile tells nothing.
        if (got >= 0 || errno == ENODATA || errno == ENOTSUP || errno == ENOSYS || errno == ERANGE)
            known->learned.birthAsAttribute = Learned::Seen::no;
        return std::nullopt;
    }
    known->learned.birthAsAttribute = Learned::Seen::yes;
    ticks = le64toh(ticks);
    constexpr int64_t kTicksPerSecond = 10'000'000, kFrom1601To1970 = 11'644'473'600;
    return statx_timestamp{.tv_sec = static_cast<int64_t>(ticks / kTicksPerSecond) - kFrom1601To1970,
                           .tv_nsec = static_cast<uint32_t>(ticks % kTicksPerSecond) * 100};
}

std::optional<MountName> nameOf(uint32_t key) {
    if (key == 0) return std::nullopt;
    std::lock_guard lock(knownLock);
    // What a look here would let go of first (a stick that may have been mounted again) is no
    // mount to name to another process, which knows only the table as it is now.
    noteTableChanges();
    if (key <= forgottenThrough || forgottenKeys.contains(key)) return std::nullopt;
    for (const auto& [mount, known] : byUniqueId)
        if (known->key == key) return MountName{.unique = true, .id = mount};
    for (const auto& [line, known] : byLine)
        if (known->key == key) return MountName{.id = line.mount, .device = line.device};
    return std::nullopt;
}

uint32_t keyOf(const MountName& name) {
    const auto known = name.unique ? knownByUniqueId(name.id) : knownByLine(name.id, name.device);
    return known ? known->key : 0;
}

unsigned mountIdMask() { return askUniqueMountIds ? ItemIdentity::kMountIdUnique : STATX_MNT_ID; }

bool forgotten(uint32_t key) {
    std::lock_guard lock(knownLock);
    return key != 0 && (key <= forgottenThrough || forgottenKeys.contains(key));
}

} // namespace quillmere::VolumeTraits
