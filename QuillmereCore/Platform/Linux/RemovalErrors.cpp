#include "Platform/Linux/RemovalErrors.h"

#include <cerrno>

#include "Platform/Linux/ErrorText.h"

namespace quillmere::RemovalErrors {

std::string text(int error, Context where) {
    switch (error) {
    // Our own answer for an item swapped while it was removed, and a network volume's for one
    // changed on the server.
    case ESTALE: return "It changed while it was being removed; try again";
    // A walk that meets a mount keeps it, so only a removal that could not tell says this.
    case EXDEV: return "Another volume is mounted inside it";
    // fusefat refuses to rename a folder, so it can't move one into the volume's Trash.
    case EPERM:
        if (where.folderIntoFuseTrash)
            return "This volume can't move folders into its Trash; delete the folder immediately, or move the files "
                   "in it to the Trash";
        break;
    default: break;
    }
    return errorText(error);
}

} // namespace quillmere::RemovalErrors
