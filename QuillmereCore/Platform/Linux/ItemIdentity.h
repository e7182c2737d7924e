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
// volume keeps one, and a file's size and last write do where it doesn't. Taken when an item is
// listed and judged again before anything moves, removes or puts it back.
struct ItemIdentity {
    enum class Type : uint8_t { file, folder, link }; // "file" is anything but a folder or a link
    struct Inode {
        uint64_t device = 0;
        uint64_t number = 0;

        bool operator==(const Inode&) const = default;
    };

    Type type = Type::file;
    std::optional<Inode> inode;    // absent where the list does not know it: what else it has must match
    std::optional<FileTime> born;  // absent where the volume keeps no birth time
    // Never a folder's: its content changing leaves it the same folder.
    std::optional<uint64_t> size;
    std::optional<FileTime> modified;

    bool operator==(const ItemIdentity&) const = default;

    // What may differ between two looks at the same item on some volumes.
    enum Leeway : unsigned {
        none = 0,
        inodeNumber = 1u << 0,  // numbered afresh whenever the volume reads it again (FAT, exFAT, most FUSE)
        modifiedTime = 1u << 1, // set to the present by a rename (fusefat)
    };
    // Whether `now` is the item this was taken of: the same type; the same inode where this has
    // one; the same birth time where both have one; for anything but a folder the same size and
    // modification time where this has them.
    bool matches(const ItemIdentity& now, unsigned leeway = none) const;

    // The fields statx must be asked for.
    static constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    static ItemIdentity of(const struct statx& st);
    // From what lstat gives, which has no birth time.
    static ItemIdentity of(const struct stat& st);
    // The entry `name` of the open folder ("": the descriptor's own item), a link not followed;
    // absent with errno set when there is none.
    static std::optional<ItemIdentity> at(int dirfd, const char* name);
    // What is at the path now, of any length, a link not followed; absent when nothing is.
    static std::optional<ItemIdentity> at(const std::string& path);
    // The type alone, for a list that knows no more.
    static ItemIdentity ofType(bool isDirectory) { return {.type = isDirectory ? Type::folder : Type::file}; }
};

// statx of an entry of an open folder for what an identity needs, a link not followed and nothing
// automounted (an empty name: the descriptor's own item): 0 or the errno.
int lookAt(int dirfd, const char* name, struct statx& st, unsigned mask = ItemIdentity::kMask);

// The device statx gives, as st_dev has it.
dev_t deviceOf(const struct statx& st);

} // namespace quillmere
