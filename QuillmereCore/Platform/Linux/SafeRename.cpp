#include "Platform/Linux/SafeRename.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/UniqueFd.h"

namespace quillmere::SafeRename {

namespace {

// Whether a link cannot take the item where a rename could: not a regular file, or a file system
// without hard links (FUSE answers EPERM, others EOPNOTSUPP or ENOSYS).
bool linkImpossible(int error) {
    return error == EINVAL || error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// The claim as made, looked at through the descriptor that made it.
std::optional<ItemIdentity> claimOf(int madeFd) { return ItemIdentity::at(madeFd, ""); }

// Whether the destination still is the claim as made: the same item, untouched since (a file
// still empty and unwritten). A folder that received anything is refused by the rename itself.
bool stillClaim(int toDir, const char* toName, const ItemIdentity& claim) {
    const auto now = ItemIdentity::at(toDir, toName);
    return now && claim.matches(*now) && now->size.value_or(0) == 0;
}

} // namespace

int move(int fromDir, const char* fromName, int toDir, const char* toName) {
    if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) return error;
    const int linked = moveByLink(fromDir, fromName, toDir, toName);
    if (!linkImpossible(linked)) return linked;
    const int claimed = moveOntoClaim(fromDir, fromName, toDir, toName);
    // An item no rename takes (a folder into itself) keeps renameat2's own answer.
    return claimed == EINVAL ? error : claimed;
}

int moveByLink(int fromDir, const char* fromName, int toDir, const char* toName) {
    struct stat st {};
    if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (::linkat(fromDir, fromName, toDir, toName, 0) != 0) return errno;
    if (::unlinkat(fromDir, fromName, 0) != 0) {
        int error = errno;
        ::unlinkat(toDir, toName, 0);
        return error;
    }
    return 0;
}

int moveOntoClaim(int fromDir, const char* fromName, int toDir, const char* toName) {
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
        UniqueFd made(::openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!made) return errno;
        if (!(claim = claimOf(made.get()))) {
            const int error = errno;
            ::unlinkat(toDir, toName, 0);
            return error;
        }
        // Closed before the rename: a FUSE file system keeps a file replaced while open under
        // a hidden name of its own.
    }
    // Looked at once more just before the rename, which replaces only this empty claim.
    if (!stillClaim(toDir, toName, *claim)) return EEXIST;
    if (::renameat(fromDir, fromName, toDir, toName) == 0) return 0;
    const int error = errno;
    if (stillClaim(toDir, toName, *claim)) ::unlinkat(toDir, toName, folder ? AT_REMOVEDIR : 0);
    // A folder claim something was put in meanwhile is another's now.
    return folder && error == ENOTEMPTY ? EEXIST : error;
}

} // namespace quillmere::SafeRename
