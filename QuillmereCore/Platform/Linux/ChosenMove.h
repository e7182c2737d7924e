#pragma once

#include <optional>
#include <string>

#include <sys/stat.h>

#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/VolumeTraits.h"

namespace quillmere::ChosenMove {

struct Outcome {
    int error = 0;          // 0 when the chosen item moved, else an errno (ESTALE when `changed`)
    bool changed = false;   // the name held another item than the chosen one, which was not kept at the destination
    bool leftThere = false; // with `changed`: that item could not go back, its name being taken again, and stays there
    std::optional<struct statx> arrived; // what the last look saw at the destination, when it looked
};

// Moves the entry `fromName` of the open folder `fromDir` to `toName` in `toDir`, never replacing
// anything there (SafeRename::move), when it is the chosen item. The name can change hands at any
// moment, so it is asked about just before the move and again about what arrived: what arrived
// that is not the chosen item goes back under its name, or, where the chosen item took that name
// meanwhile, trades places with it. Without `chosen` any item moves.
Outcome move(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
             const TreeRemoval::Chosen& chosen);
// The same for a mover that has just looked at the item itself and judged it the chosen one (its
// look a TreeRemoval::pause), on one volume whose traits it holds, for many moves there. What
// arrived is asked of what the kernel knows of the name, without a round trip to a FUSE daemon or
// a server: the kernel knows which item it has just renamed there, by its own inode number.
Outcome moveJudged(VolumeTraits::Learned& volume, int fromDir, const std::string& fromName, int toDir,
                   const std::string& toName, const TreeRemoval::Chosen& chosen);

} // namespace quillmere::ChosenMove
