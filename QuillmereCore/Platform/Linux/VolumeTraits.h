#pragma once

#include <cstdint>

#include <sys/statfs.h>

// What a volume keeps and does that the code acting on its files must allow for, read once from
// the kernel's description of it.
namespace quillmere::VolumeTraits {

// Whether the volume keeps an item's inode number for as long as the item lasts. FAT and exFAT
// number an inode afresh each time they read it, in the kernel and through FUSE (whose daemons
// mostly hand out numbers as they go, so FUSE counts whatever it serves), and so do VirtualBox's
// shared folders.
bool inodeNumbersLast(const struct statfs& fs);
// The same for the volume of an open descriptor; true when it can't be told.
bool inodeNumbersLast(int fd);

// The file system's own id (statfs's f_fsid), 0 where it has none.
uint64_t fileSystemId(const struct statfs& fs);

} // namespace quillmere::VolumeTraits
