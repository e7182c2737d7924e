#include "Platform/Linux/RemovalErrors.h"

#include <cerrno>

#include <fcntl.h>

#include <fmt/format.h>

#include "Platform/Linux/ErrorText.h"

namespace quillmere::RemovalErrors {

Mark markOf(const struct statx& seen) {
    const auto known = seen.stx_attributes_mask & seen.stx_attributes;
    if (known & STATX_ATTR_IMMUTABLE) return Mark::immutable;
    if (known & STATX_ATTR_APPEND) return Mark::appendOnly;
    return Mark::none;
}

Mark markAt(int fd) {
    struct statx seen {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &seen) != 0) return Mark::none;
    return markOf(seen);
}

std::string text(int error, Context where) {
    switch (error) {
    // Our own answer for an item swapped while it was removed, and a network volume's for one
    // changed on the server.
    case ESTALE: return "It changed while it was being removed; try again";
    // A walk that meets a mount keeps it, so only a removal that could not tell says this.
    case EXDEV: return "Another volume is mounted inside it";
    case EPERM: {
        // Not even root may move or delete what is marked so: the words say who can clear it.
        struct Marked {
            Mark mark;
            const char* what; // what is marked
            const char* held; // what the mark holds back
        };
        for (const Marked& marked : {Marked{where.item, "It is", ", so nothing can move or delete it"},
                                     Marked{where.folder, "Its folder is", ", so nothing can be taken out of it"},
                                     Marked{where.inside, "Something in it is", " and can't be deleted"}})
            if (marked.mark != Mark::none) {
                const bool append = marked.mark == Mark::appendOnly;
                return fmt::format("{} {}{}; an administrator can clear that with \u201Cchattr {}\u201D", marked.what,
                                   append ? "append-only" : "immutable", marked.held, append ? "-a" : "-i");
            }
        // fusefat refuses to rename a folder, so it can't move one into the volume's Trash.
        if (where.folderIntoFuseTrash)
            return "This volume can't move folders into its Trash; choose Delete Immediately, or move the files in it "
                   "to the Trash";
        break;
    }
    default: break;
    }
    return errorText(error);
}

std::string subvolumeRemovedBy(std::string_view action) {
    return fmt::format("\u201Csudo btrfs subvolume delete\u201D removes a subvolume whatever it holds, and {} only an "
                       "empty one",
                       action);
}

} // namespace quillmere::RemovalErrors
