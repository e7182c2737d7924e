#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

namespace quillmere::RemovalErrors {

// An attribute that keeps an item as it is, whoever asks, root included (chattr +i, +a).
enum class Mark { none, immutable, appendOnly };
// The mark a look saw; none where the volume keeps no such attributes.
Mark markOf(const struct statx& seen);
// The mark of an open item or folder.
Mark markAt(int fd);

// Where a removal failed, for the failures whose cause depends on it.
struct Context {
    bool folderIntoFuseTrash = false; // a folder was being moved into the Trash of a FUSE volume
    // For a refusal (EPERM): the mark of the item itself, of the folder holding it, or of
    // something inside it that stayed.
    Mark item = Mark::none;
    Mark folder = Mark::none;
    Mark inside = Mark::none;
};

// Why a removal or a move to the Trash failed: what happened and what the user can do where the
// cause is plain (an item that changed while it was removed, another volume mounted inside, a
// volume that can't move folders into its Trash, an immutable or append-only item), the system's own
// words for the rest.
std::string text(int error, Context where = {});

// What removes a btrfs subvolume, said in these words wherever one stays: its own command, whatever
// it holds, and what the user chose (`action`: "Delete Immediately", "emptying the Trash") only
// once it is empty.
std::string subvolumeRemovedBy(std::string_view action);

} // namespace quillmere::RemovalErrors
