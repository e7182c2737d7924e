#include "Platform/Linux/SafeRename.h"

#include <cerrno>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"

namespace quillmere::SafeRename {

namespace {

thread_local ClaimWatch* watching = nullptr;

using Seen = VolumeTraits::Learned::Seen;

// Link errors that tell of the volume, not of the item: it has no hard links (FUSE answers EPERM).
bool volumeHasNoLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }
// Whether a link cannot take the item where a rename could: those, or not a regular file, or one
// with as many links as it may have.
bool linkImpossible(int error) { return volumeHasNoLinks(error) || error == EINVAL || error == EMLINK; }

// The link made a new inode number for the same file (sshfs numbers every path apart).
constexpr int kRenumbered = -1;

// The link-and-unlink form. With `volume` not yet known to keep an item's number in a link, the
// new link is looked at first: an item that moved under another number would look like another
// item to whoever checks it after the move.
int linkThenUnlink(int fromDir, const char* fromName, int toDir, const char* toName, VolumeTraits::Learned* volume) {
    struct statx item {};
    if (const int error = lookAt(fromDir, fromName, item)) return error;
    if (!S_ISREG(item.stx_mode)) return EINVAL;
    if (::linkat(fromDir, fromName, toDir, toName, 0) != 0) return errno;
    if (volume && volume->linksKeepNumber != Seen::yes) {
        const ItemIdentity was = ItemIdentity::of(item);
        if (const auto linked = ItemIdentity::at(toDir, toName)) {
            if (linked->inode() != was.inode()) {
                // Taken back while it is still this file under its second name.
                if (was.matches(*linked, ItemIdentity::inodeNumber)) ::unlinkat(toDir, toName, 0);
                volume->linksKeepNumber = Seen::no;
                return kRenumbered;
            }
            volume->linksKeepNumber = Seen::yes;
        }
    }
    if (::unlinkat(fromDir, fromName, 0) != 0) {
        const int error = errno;
        ::unlinkat(toDir, toName, 0);
        return error;
    }
    return 0;
}

// The claim as made, looked at through the descriptor that made it.
std::optional<ItemIdentity> claimOf(int madeFd) { return ItemIdentity::at(madeFd, ""); }

// 0 while the destination still is the claim as made: the same item, untouched since (a file
// still empty and unwritten). A folder that received anything is refused by the rename itself.
// EEXIST when it is another item now; the errno of a look that failed.
int stillClaim(int toDir, const char* toName, const ItemIdentity& claim) {
    const auto now = ItemIdentity::at(toDir, toName);
    if (!now) return errno == ENOENT ? EEXIST : errno;
    return claim.matches(*now) && now->size().value_or(0) == 0 ? 0 : EEXIST;
}

// Makes an empty regular file at the name, only where the name is free. By mknod, which through
// FUSE is one request where a file opened takes three (made, flushed and released); on a volume
// that knows no mknod (a FUSE daemon with only an exclusive create answers ENOSYS), by that create.
int makeFileClaim(int toDir, const char* toName, VolumeTraits::Learned* volume) {
    const bool asking = !volume || volume->makesFileNodes != Seen::no;
    if (asking) {
        if (::mknodat(toDir, toName, S_IFREG | 0600, 0) == 0) {
            if (volume) volume->makesFileNodes = Seen::yes;
            return 0;
        }
        if (errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) return errno;
    }
    UniqueFd made(::openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made) return errno;
    // Learned only once the create did what mknod would not (EPERM may be the folder's refusal).
    if (asking && volume) volume->makesFileNodes = Seen::no;
    return 0;
}

} // namespace

int move(int fromDir, const char* fromName, int toDir, const char* toName) {
    return moveKnowing(*VolumeTraits::learned(toDir), fromDir, fromName, toDir, toName);
}

int moveKnowing(VolumeTraits::Learned& volume, int fromDir, const char* fromName, int toDir, const char* toName) {
    // renameat2's answer, kept for an item no other way moves either (a folder into itself).
    int refused = EINVAL;
    if (const Seen noReplace = volume.noReplaceRename; noReplace != Seen::no) {
        if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0) {
            if (noReplace == Seen::unknown) volume.noReplaceRename = Seen::yes;
            return 0;
        }
        refused = errno;
        if (refused != EINVAL && refused != ENOSYS) return refused;
    }
    // EINVAL also refuses a move no rename makes: the volume lacks the flag only once another way
    // made the move.
    auto movedOtherwise = [&](int result) {
        if (result == 0) volume.noReplaceRename = Seen::no;
        return result;
    };
    if (volume.linksKeepNumber != Seen::no) {
        const int linked = linkThenUnlink(fromDir, fromName, toDir, toName, &volume);
        if (volumeHasNoLinks(linked)) volume.linksKeepNumber = Seen::no;
        if (linked != kRenumbered && !linkImpossible(linked)) return movedOtherwise(linked);
    }
    const int claimed = moveOntoClaim(fromDir, fromName, toDir, toName, &volume);
    return claimed == EINVAL ? refused : movedOtherwise(claimed);
}

int moveByLink(int fromDir, const char* fromName, int toDir, const char* toName) {
    return linkThenUnlink(fromDir, fromName, toDir, toName, nullptr);
}

int moveOntoClaim(int fromDir, const char* fromName, int toDir, const char* toName, VolumeTraits::Learned* volume) {
    struct stat item {};
    if (::fstatat(fromDir, fromName, &item, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const bool folder = S_ISDIR(item.st_mode);
    // The claim is made only where the name is free, as one step of the file system's own, so
    // another mover or creator at the same time finds it taken.
    std::optional<ItemIdentity> claim;
    if (folder) {
        if (::mkdirat(toDir, toName, 0700) != 0) return errno;
        UniqueFd made(::openat(toDir, toName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made || !(claim = claimOf(made.get()))) return EEXIST;
    } else {
        if (const int error = makeFileClaim(toDir, toName, volume)) return error;
        // Held by a descriptor that only names it, which no FUSE daemon hears of: a file replaced
        // while open is kept under a hidden name of the daemon's own.
        UniqueFd made(::openat(toDir, toName, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!made) return errno;
        if (!(claim = claimOf(made.get()))) {
            const int error = errno;
            ::unlinkat(toDir, toName, 0);
            return error;
        }
        // Something else took the name the moment it was made: not this mover's.
        if (claim->type() != ItemIdentity::Type::file || claim->size().value_or(0) != 0) return EEXIST;
    }
    ClaimWatch::tell(toDir, toName, *claim);
    if (TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::claimed, toDir, toName);
    // Looked at once more just before the rename, which replaces only this empty claim.
    if (const int changed = stillClaim(toDir, toName, *claim)) return changed;
    if (::renameat(fromDir, fromName, toDir, toName) == 0) return 0;
    const int error = errno;
    if (stillClaim(toDir, toName, *claim) == 0) ::unlinkat(toDir, toName, folder ? AT_REMOVEDIR : 0);
    // A folder claim something was put in meanwhile is another's now.
    return folder && error == ENOTEMPTY ? EEXIST : error;
}

ClaimWatch::ClaimWatch(Told told) : told_(std::move(told)), outer_(watching) { watching = this; }

ClaimWatch::~ClaimWatch() { watching = outer_; }

void ClaimWatch::tell(int dir, const char* name, const ItemIdentity& claim) {
    if (watching && watching->told_) watching->told_(dir, name, claim);
}

} // namespace quillmere::SafeRename
