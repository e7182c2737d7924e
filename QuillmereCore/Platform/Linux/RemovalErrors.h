#pragma once

#include <string>

namespace quillmere::RemovalErrors {

// Where a removal failed, for the failures whose cause depends on it.
struct Context {
    bool folderIntoFuseTrash = false; // a folder was being moved into the Trash of a FUSE volume
};

// Why a removal or a move to the Trash failed: what happened and what the user can do where the
// cause is plain (an item that changed while it was removed, another volume mounted inside, a
// volume that can't move folders into its Trash), the system's own words for the rest.
std::string text(int error, Context where = {});

} // namespace quillmere::RemovalErrors
