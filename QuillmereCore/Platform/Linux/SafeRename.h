#pragma once

#include <functional>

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
// The same with what is known of the volume held by the caller, for many moves on one volume.
int moveKnowing(VolumeTraits::Learned& volume, int fromDir, const char* fromName, int toDir, const char* toName);

// The link-and-unlink form on its own: regular files only (else EINVAL); linkat refuses an
// existing destination; when the unlink fails the new link is taken back.
int moveByLink(int fromDir, const char* fromName, int toDir, const char* toName);

// The claiming form on its own, for any kind of item: the destination name is taken by an empty
// file (a folder for a folder) made only if the name is free, then the item is renamed over it
// once that is seen to be still the untouched claim. EEXIST when the name is taken, or the claim
// was changed or taken over meanwhile (it is left as it is then). A claim the rename could not
// fill is taken back. A look that fails (the volume gone) gives its errno. A file's claim is made
// by mknod, else, on a volume that refuses it (`volume` learns which), by an exclusive create. The
// moment between the claim and the rename is a TreeRemoval::pause: a claim left there (the mover
// killed, its volume gone) is an empty file at the name, which only the mover's own records can
// tell from another.
int moveOntoClaim(int fromDir, const char* fromName, int toDir, const char* toName,
                  VolumeTraits::Learned* volume = nullptr);

// While it lasts, tells its thread of every claim a move makes, as made and before anything is
// renamed onto it: a mover that may be cut off there keeps its own record of the claim, the one
// thing that tells it from someone's empty file. Watches nest; the innermost is told.
class ClaimWatch {
public:
    using Told = std::function<void(int dir, const char* name, const ItemIdentity& claim)>;
    explicit ClaimWatch(Told told);
    ~ClaimWatch();
    ClaimWatch(const ClaimWatch&) = delete;
    ClaimWatch& operator=(const ClaimWatch&) = delete;

    // Tells the thread's innermost watch, if any.
    static void tell(int dir, const char* name, const ItemIdentity& claim);

private:
    Told told_;
    ClaimWatch* outer_;
};

} // namespace quillmere::SafeRename
