#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include <sys/statfs.h>

// What a volume keeps and does that the code acting on its files must allow for: what it is, read
// from the kernel's description of it and its source, and what it was seen to do, learned from the
// first move that shows it.
namespace quillmere::VolumeTraits {

// Whether the volume keeps an item's inode number for as long as the item lasts. FAT and exFAT
// number an inode afresh each time they read it, in the kernel and through FUSE (whose daemons
// mostly hand out numbers as they go, so FUSE counts whatever it serves), and so do VirtualBox's
// shared folders.
bool inodeNumbersLast(const struct statfs& fs);

// Whether the descriptor's volume is served through FUSE; false when it can't be told.
bool onFuse(int fd);
// Whether it is btrfs, whose subvolumes are volumes of their own that no mount table lists; false
// when it can't be told.
bool onBtrfs(int fd);

// The file system's own id (statfs's f_fsid), 0 where it has none.
uint64_t fileSystemId(const struct statfs& fs);

// What a mounted volume is, as its kernel and its source tell. Read once per mount (describe): a
// stick swapped for another of its kind at the same place is another mount.
struct Volume {
    uint64_t fileSystemType = 0; // statfs's f_type
    uint64_t fileSystemId = 0;   // as fileSystemId
    bool inodeNumbersLast = true;
    // The volume's UUID or serial as its source gives it ("1A2B-3C4D" for FAT and exFAT, 16 hex
    // digits for NTFS, as /dev/disk/by-uuid names it), read where the file system's id does not
    // already stand for it (FUSE, FAT, exFAT). Absent where the source tells none (not a device or
    // an image, or unreadable with no udev entry for it).
    std::optional<std::string> serial;

    bool operator==(const Volume&) const = default;
};
// Absent when the descriptor's volume can't be read at all. Asked of the volume once per mount:
// through FUSE each question is a round trip to the daemon, milliseconds over sshfs.
std::optional<Volume> describe(int fd);

// What a mount source holds: its file system as blkid names it ("vfat", "exfat", "ntfs"…) and
// its UUID or serial in blkid's form.
struct Source {
    std::string fileSystem;
    std::string serial; // empty when it has none

    bool operator==(const Source&) const = default;
};
// From the first sector of a FAT, exFAT or NTFS volume; absent for anything else.
std::optional<Source> fromBootSector(std::string_view firstSector);
// From udev's entry for a block device (/run/udev/data/b<major>:<minor>, "E:ID_FS_TYPE=…"
// lines), which a desktop user can read where the device itself is root's; absent without a type.
std::optional<Source> fromUdev(std::string_view entry);

// What one mounted volume was seen to do, learned by the first move that shows it, for every
// move after it in any thread.
struct Learned {
    enum class Seen : uint8_t { unknown, yes, no };
    // renameat2 with RENAME_NOREPLACE (FUSE daemons and network file systems mostly lack it).
    std::atomic<Seen> noReplaceRename{Seen::unknown};
    // A hard link is the same inode number as the item (sshfs numbers every path afresh; FAT has
    // no links at all).
    std::atomic<Seen> linksKeepNumber{Seen::unknown};
    // A rename sets a file's modification time to the present (fusefat).
    std::atomic<Seen> renameRedates{Seen::unknown};
    // The birth time statx doesn't give is an attribute, system.ntfs_crtime (ntfs-3g).
    std::atomic<Seen> birthAsAttribute{Seen::unknown};
    // mknod makes a regular file (a FUSE daemon that only knows an exclusive create refuses it).
    std::atomic<Seen> makesFileNodes{Seen::unknown};
};
// The same object for every descriptor on one mounted volume for as long as it stays mounted.
std::shared_ptr<Learned> learned(int fd);

// A small number for the mount a statx result names (asked for mountIdMask()): the same for every
// look at that mount while it lasts, never given to another mount in this process, 0 when the
// result names none. A mount is known by the kernel's unique mount id, or where the kernel has
// none (before 6.8) by its mount id, device and mount line, as a mount id is handed out again once
// its volume goes; there a volume that numbers its items afresh when mounted (FUSE, FAT, exFAT) is
// known anew once the mount table has changed, as it may be the same stick mounted again.
uint32_t mountKey(const struct statx& st);
// The same for the mount of an open descriptor.
uint32_t mountKey(int fd);
// The most mounts one process keeps in mind: past them, still mounted all, the oldest are
// forgotten.
inline constexpr size_t kMostMountsKept = 4096;
// Whether the mount a key named was let go of while it may still be mounted: this process kept
// more mounts than it holds, or, where only lines tell, the table changed while a volume that
// numbers its items afresh stayed at its line. Whatever was taken on it can't be told from what
// is there now. A key let go of as its mount went is not forgotten: that mount is gone.
bool forgotten(uint32_t key);
// The birth time of the entry `name` of `dirfd` ("": the descriptor's own item), which a look `st`
// (asked for the mount) saw without one, where its volume keeps it apart: ntfs-3g gives the one
// NTFS records only as an attribute, and hands an item's record number to the next item made at
// once. Absent where the volume keeps none so, which each mount is asked once.
std::optional<struct statx_timestamp> bornApart(int dirfd, const char* name, const struct statx& st);
// A mount named so that another process of the program's knows it: by the kernel's unique mount
// id, or where the key was made without one by its mount id and device, which the mount table
// there gives the same line.
struct MountName {
    bool unique = false;
    uint64_t id = 0;
    uint64_t device = 0; // where not unique

    bool operator==(const MountName&) const = default;
};
// The name of the mount a key stands for; absent for 0 and for a key let go of or never given.
std::optional<MountName> nameOf(uint32_t key);
// This process's key for a mount another process named: the same key as a look of its own at that
// mount gives. 0 where the mount is not in the table (the line's kind of name).
uint32_t keyOf(const MountName& name);
// The mount bits to ask statx for.
unsigned mountIdMask();
// Whether to ask the kernel for unique mount ids; a test turns it off to act as a kernel before 6.8.
inline std::atomic<bool> askUniqueMountIds{true};

} // namespace quillmere::VolumeTraits
