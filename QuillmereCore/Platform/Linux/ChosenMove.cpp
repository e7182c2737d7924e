#include "Platform/Linux/ChosenMove.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/SafeRename.h"

namespace quillmere::ChosenMove {

namespace {

// How often an item moved in the chosen one's place trades places with the chosen one, which took
// its name meanwhile, before it is left where it was moved.
constexpr int kTrades = 3;

// Whether the entry `name` of `folderFd` is the chosen item; absent when nothing is there to look
// at. `seen` is what the look saw.
std::optional<bool> holdsChosen(int folderFd, const char* name, const TreeRemoval::Chosen& chosen,
                                TreeRemoval::Look look, std::optional<struct statx>* seen = nullptr) {
    struct statx st {};
    if (lookAt(folderFd, name, st, ItemIdentity::kMask | STATX_NLINK | STATX_BLOCKS) != 0) return std::nullopt;
    if (TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::looked, folderFd, name);
    if (seen) *seen = st;
    return chosen(ItemIdentity::of(st), look);
}

} // namespace

Outcome move(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
             const TreeRemoval::Chosen& chosen) {
    return move(*VolumeTraits::learned(toDir), fromDir, fromName, toDir, toName, chosen, std::nullopt);
}

Outcome move(VolumeTraits::Learned& volume, int fromDir, const std::string& fromName, int toDir,
             const std::string& toName, const TreeRemoval::Chosen& chosen, const std::optional<FileTime>& mark) {
    // A name emptied meanwhile is the move's own failure to report.
    if (chosen && !holdsChosen(fromDir, fromName.c_str(), chosen, TreeRemoval::Look::before).value_or(true))
        return {.error = ESTALE, .changed = true};
    const int moved = SafeRename::moveKnowing(volume, fromDir, fromName.c_str(), toDir, toName.c_str(), mark);
    if (moved != 0) return {.error = moved};
    Outcome out;
    if (!chosen) return out;
    for (int trades = 0;; ++trades) {
        if (holdsChosen(toDir, toName.c_str(), chosen, TreeRemoval::Look::arrived, &out.arrived).value_or(true))
            return out;
        // Put at the name between the look and the move: it goes back where it was taken from.
        if (SafeRename::moveKnowing(volume, toDir, toName.c_str(), fromDir, fromName.c_str(), mark) == 0)
            return {.error = ESTALE, .changed = true};
        // The name was taken again meanwhile: by the chosen item, the two trade places, each then
        // where the move meant it to be; by anything else, what was moved stays where it is.
        if (trades == kTrades ||
            !holdsChosen(fromDir, fromName.c_str(), chosen, TreeRemoval::Look::before).value_or(false) ||
            ::renameat2(toDir, toName.c_str(), fromDir, fromName.c_str(), RENAME_EXCHANGE) != 0)
            return {.error = ESTALE, .changed = true, .leftThere = true};
    }
}

} // namespace quillmere::ChosenMove
