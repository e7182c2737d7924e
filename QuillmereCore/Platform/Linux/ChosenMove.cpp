#include "Platform/Linux/ChosenMove.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/SafeRename.h"

namespace quillmere::ChosenMove {

namespace {

// Whether the entry `name` of `folderFd` is the chosen item; true without a question. `seen` is
// what the look saw.
bool holdsChosen(int folderFd, const char* name, const TreeRemoval::Chosen& chosen, TreeRemoval::Look look,
                 std::optional<struct statx>* seen = nullptr) {
    if (!chosen) return true;
    struct statx st {};
    // A name emptied meanwhile is the move's own failure to report.
    if (lookAt(folderFd, name, st, ItemIdentity::kMask | STATX_NLINK | STATX_BLOCKS) != 0) return true;
    if (seen) *seen = st;
    return chosen(ItemIdentity::of(st), look);
}

} // namespace

Outcome move(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
             const TreeRemoval::Chosen& chosen) {
    if (!holdsChosen(fromDir, fromName.c_str(), chosen, TreeRemoval::Look::before)) return {.error = ESTALE, .changed = true};
    const int moved = SafeRename::move(fromDir, fromName.c_str(), toDir, toName.c_str());
    if (moved != 0) return {.error = moved};
    Outcome out;
    if (holdsChosen(toDir, toName.c_str(), chosen, TreeRemoval::Look::arrived, &out.arrived)) return out;
    // Put at the name between the look and the move: it goes back where it was taken from,
    // unless its name was taken again meanwhile.
    const bool back = SafeRename::move(toDir, toName.c_str(), fromDir, fromName.c_str()) == 0;
    return {.error = ESTALE, .changed = true, .leftThere = !back};
}

} // namespace quillmere::ChosenMove
