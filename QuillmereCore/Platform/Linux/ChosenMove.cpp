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
// With `asKnown`, the kernel answers from what it knows, asking no FUSE daemon or server.
std::optional<bool> holdsChosen(int folderFd, const char* name, const TreeRemoval::Chosen& chosen,
                                TreeRemoval::Look look, std::optional<struct statx>* seen = nullptr, bool asKnown = false) {
    struct statx st {};
    constexpr unsigned kMask = ItemIdentity::kMask | STATX_NLINK | STATX_BLOCKS;
    if (asKnown ? ::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                          kMask | VolumeTraits::mountIdMask(), &st) != 0
                : lookAt(folderFd, name, st, kMask) != 0)
        return std::nullopt;
    if (TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::looked, folderFd, name);
    if (seen) *seen = st;
    return chosen(ItemIdentity::of(st), look);
}

// The move once the item was judged the chosen one; with `asKnown`, the first look at what arrived
// is the kernel's answer (holdsChosen).
Outcome moveChosen(VolumeTraits::Learned& volume, int fromDir, const std::string& fromName, int toDir,
                   const std::string& toName, const TreeRemoval::Chosen& chosen, bool asKnown) {
    const int moved = SafeRename::moveKnowing(volume, fromDir, fromName.c_str(), toDir, toName.c_str());
    if (moved != 0) return {.error = moved};
    Outcome out;
    if (!chosen) return out;
    for (int trades = 0;; ++trades) {
        if (holdsChosen(toDir, toName.c_str(), chosen, TreeRemoval::Look::arrived, &out.arrived, asKnown && trades == 0)
                .value_or(true))
            return out;
        // Put at the name between the look and the move: it goes back where it was taken from.
        if (SafeRename::moveKnowing(volume, toDir, toName.c_str(), fromDir, fromName.c_str()) == 0)
            return {.error = ESTALE, .changed = true};
        // The name was taken again meanwhile: by the chosen item, the two trade places, each then
        // where the move meant it to be; by anything else, what was moved stays where it is.
        if (trades == kTrades ||
            !holdsChosen(fromDir, fromName.c_str(), chosen, TreeRemoval::Look::before).value_or(false) ||
            ::renameat2(toDir, toName.c_str(), fromDir, fromName.c_str(), RENAME_EXCHANGE) != 0)
            return {.error = ESTALE, .changed = true, .leftThere = true};
    }
}

} // namespace

Outcome move(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
             const TreeRemoval::Chosen& chosen) {
    // A name emptied meanwhile is the move's own failure to report.
    if (chosen && !holdsChosen(fromDir, fromName.c_str(), chosen, TreeRemoval::Look::before).value_or(true))
        return {.error = ESTALE, .changed = true};
    return moveChosen(*VolumeTraits::learned(toDir), fromDir, fromName, toDir, toName, chosen, false);
}

Outcome moveJudged(VolumeTraits::Learned& volume, int fromDir, const std::string& fromName, int toDir,
                   const std::string& toName, const TreeRemoval::Chosen& chosen) {
    return moveChosen(volume, fromDir, fromName, toDir, toName, chosen, true);
}

} // namespace quillmere::ChosenMove
