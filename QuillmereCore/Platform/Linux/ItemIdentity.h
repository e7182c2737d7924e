#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace quillmere {

// An instant as a file system keeps it.
struct FileTime {
    int64_t seconds = 0; // since 1970
    uint32_t nanoseconds = 0;

    bool operator==(const FileTime&) const = default;
};

// What stood at a name when it was looked at: enough to tell it from an item put there since. A
// file deleted and made again under its name is often given the inode number just freed (ext4
// hands it back every time), so the number alone does not tell; the birth time does where the
// volume keeps one, and a file's size and last write do where it doesn't. It names the mount it
// was seen on: an inode number means something only on the mount that gave it (FUSE numbers its
// items afresh each time a volume is mounted, and another stick at the same place counts from the
// same start). Taken when an item is listed and judged again before anything moves, removes or
// puts it back.
//
// A scan keeps one for every item it lists, so the fields are packed into plain, naturally aligned
// members, what is optional told by presence bits: 40 bytes.
class ItemIdentity {
public:
    enum class Type : uint8_t { file, folder, link }; // "file" is anything but a folder or a link
    struct Inode {
        uint64_t device = 0;
        uint64_t number = 0;

        bool operator==(const Inode&) const = default;
    };
    // Everything but the mount, spelled out: what a record read back (a journal) knows.
    struct Fields {
        Type type = Type::file;
        std::optional<Inode> inode;   // absent where the list does not know it
        std::optional<FileTime> born; // absent where the volume keeps no birth time
        // Never a folder's: its content changing leaves it the same folder.
        std::optional<uint64_t> size;
        std::optional<FileTime> modified;
    };

    ItemIdentity() = default;
    ItemIdentity(const Fields& fields); // NOLINT(google-explicit-constructor): a record spelled out is an identity

    Type type() const { return static_cast<Type>((bits_ >> kTypeShift) & 3u); }
    std::optional<Inode> inode() const;
    std::optional<FileTime> born() const;
    std::optional<uint64_t> size() const;
    std::optional<FileTime> modified() const;
    // The mount it was seen on, as VolumeTraits::mountKey names it; 0 where that is not known.
    uint32_t mount() const { return bits_ & kMountMask; }

    void setType(Type type);
    void setInode(std::optional<Inode> inode);
    void setBorn(std::optional<FileTime> born);
    void setSize(std::optional<uint64_t> size);
    void setModified(std::optional<FileTime> modified);
    void setMount(uint32_t mount);
    // As a record kept on disk (a journal) holds it: without the mount, whose key means nothing to
    // another run of the program.
    ItemIdentity asRecorded() const {
        ItemIdentity out = *this;
        out.setMount(0);
        return out;
    }

    bool operator==(const ItemIdentity&) const = default;

    // What may differ between two looks at the same item on some volumes.
    enum Leeway : unsigned {
        none = 0,
        inodeNumber = 1u << 0,  // numbered afresh whenever the volume reads it again (FAT, exFAT, most FUSE)
        modifiedTime = 1u << 1, // set to the present by a rename (fusefat)
    };
    // Whether `now` is the item this was taken of, field by field: the same type; the same inode
    // where this has one; the same birth time where both have one; for anything but a folder the
    // same size and modification time where this has them. The mount is not asked: this compares
    // records whose mount is known otherwise (a journal's folder).
    bool matches(const ItemIdentity& now, unsigned leeway = none) const;

    // What a look at a listed item's name finds, judged against what the list saw.
    enum class Judgement : uint8_t {
        same,       // the item the list saw
        changed,    // another item, or the same one changed, on the mount the list saw it on
        cannotTell, // another mount (the volume was mounted again, or another one is there), or a list
                    // that knew too little to tell the item from one put in its place
    };
    // The one judgement before a listed item is moved or removed. Only on the mount the list saw
    // and with the inode the list saw may `now` be the listed item, and then as `matches` says: a
    // changed number there is another item, or one the volume renumbered by itself, which a new
    // analysis lists again. On another mount nothing is taken for the listed item, however alike.
    Judgement judge(const ItemIdentity& now, unsigned leeway = none) const;

    // The fields statx must be asked for, with the mount that shows the item (lookAt asks for it,
    // VolumeTraits::mountIdMask() says how).
    static constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    static constexpr unsigned kMountIdUnique = 0x4000; // STATX_MNT_ID_UNIQUE, Linux 6.8
    // From what statx gave, asked for kMask and the mount.
    static ItemIdentity of(const struct statx& st);
    // From what lstat gives, which has no birth time and no mount.
    static ItemIdentity of(const struct stat& st);
    // The entry `name` of the open folder ("": the descriptor's own item), a link not followed;
    // absent with errno set when there is none.
    static std::optional<ItemIdentity> at(int dirfd, const char* name);
    // What is at the path now, of any length, a link not followed; absent when nothing is.
    static std::optional<ItemIdentity> at(const std::string& path);
    // The type alone, for a list that knows no more.
    static ItemIdentity ofType(bool isDirectory);

private:
    // The mount key in the low bits, the type and which fields are there above it.
    static constexpr uint32_t kMountMask = (1u << 24) - 1;
    static constexpr unsigned kTypeShift = 24;
    static constexpr uint32_t kHasInode = 1u << 26, kHasBorn = 1u << 27, kHasSize = 1u << 28,
                              kHasModified = 1u << 29;

    bool has(uint32_t field) const { return (bits_ & field) != 0; }
    void mark(uint32_t field, bool there) { bits_ = there ? bits_ | field : bits_ & ~field; }

    // A time in one word: the nanoseconds in the low 30 bits, the seconds above them, 34 bits with
    // their sign, which reach from 1698 to 2242; a time beyond is kept as the nearest of those ends.
    static uint64_t packed(FileTime time);
    static FileTime unpacked(uint64_t word);

    uint64_t number_ = 0;
    uint64_t size_ = 0;
    uint64_t born_ = 0;
    uint64_t modified_ = 0;
    // The kernel's device numbers fit 32 bits (12 for the major, 20 for the minor), and st_dev
    // encodes them there.
    uint32_t device_ = 0;
    uint32_t bits_ = 0;
};

static_assert(sizeof(ItemIdentity) == 40);

// statx of an entry of an open folder for what an identity needs, a link not followed and nothing
// automounted (an empty name: the descriptor's own item): 0 or the errno. The mount that shows it
// is always asked for too, and a birth time asked for is read where the volume keeps it apart
// (VolumeTraits::bornApart), as if statx had given it.
int lookAt(int dirfd, const char* name, struct statx& st, unsigned mask = ItemIdentity::kMask);

// The device statx gives, as st_dev has it.
dev_t deviceOf(const struct statx& st);

} // namespace quillmere
