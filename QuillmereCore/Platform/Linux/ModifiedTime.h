#pragma once

#include <sys/stat.h>

// Some volumes give an item they rename the present as its modification time (fusefat), which
// would make an old file look new wherever it is moved.
namespace quillmere::ModifiedTime {

// Whether a rename on the volume of the open descriptor may redate what it moves: on FUSE the
// driver decides, and the kernel's cache of what it said before hides a new time for a moment
// after the rename, so a look then can't tell.
bool mayRedate(int fd);

// Puts the access and modification times `before` saw (a statx asked for STATX_ATIME and
// STATX_MTIME) back on the entry `name` of the open folder `dirfd`, a link's own times rather than
// its target's. Both are given, as fusefat takes a time left out for the present. 0 or the errno.
int putBack(int dirfd, const char* name, const struct statx& before);

} // namespace quillmere::ModifiedTime
