#pragma once

#include <optional>

#include <sys/stat.h>

#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/VolumeTraits.h"

namespace quillmere::SafeRename {

// Moves an item between two open folders without ever replacing what is at the destination:
// renameat2 with RENAME_NOREPLACE; on a file system without it (EINVAL, ENOSYS) a hard link and
// unlink for a regular file, where the link is the item under the same inode number; where neither
// is possible (FAT-family volumes through FUSE, sshfs, a folder where the kernel's flag is missing)
// the name is claimed first and the item renamed onto its own claim. Never onto a name it did not
// claim; a move across file systems fails (EXDEV). What the volume lacks is learned once for every
// later move (VolumeTraits::learned). Returns 0 or the errno of the failure.
int move(int fromDir, const char* fromName, int toDir, const char* toName);
// The same with what is known of the volume held by the caller, for many moves on one volume. A
// file's claim is given the modification time `mark` where there is one (moveOntoClaim).
int moveKnowing(VolumeTraits::Learned& volume, int fromDir, const char* fromName, int toDir, const char* toName,
                const std::optional<FileTime>& mark = std::nullopt);

// The link-and-unlink form on its own: regular files only (else EINVAL); linkat refuses an
// existing destination; when the unlink fails the new link is taken back.
int moveByLink(int fromDir, const char* fromName, int toDir, const char* toName);

// The claiming form on its own, for any kind of item: the destination name is taken by an empty
// file (a folder for a folder) made only if the name is free, then the item is renamed over it
// once that is seen to be still the untouched claim. EEXIST when the name is taken, or the claim
// was changed or taken over meanwhile (it is left as it is then). A claim the rename could not
// fill is taken back. A look that fails (the volume gone) gives its errno. With `mark`, a file's
// claim is given that modification time as soon as it is made, so that one left behind (the mover
// killed, or its volume gone, before the rename) is known for the mover's own afterwards
// (isMarkedClaim); the moment between the claim and the rename is a TreeRemoval::pause.
int moveOntoClaim(int fromDir, const char* fromName, int toDir, const char* toName,
                  const std::optional<FileTime>& mark = std::nullopt);

// Whether what a look saw is a file claim given `mark`: an empty regular file of that modification time.
bool isMarkedClaim(const struct statx& seen, const FileTime& mark);

} // namespace quillmere::SafeRename
